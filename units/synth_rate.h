// The sample-rate values one engine instance works at. Each instance owns its own copy, so
// instances at different rates run side by side; units read them through a pointer.
#pragma once

struct SynthRate {
    float sampleRate = 44100.0f;
    float nyquist = 22050.0f;
    float invSampleRate = 1.0f / 44100.0f;
    float invNyquist = 1.0f / 22050.0f;
    float pi = 3.14159265f; // single-precision 4 * atan(1)
    float piOverSampleRate = 3.14159265f / 44100.0f;

    // Sets the rate and every value derived from it, each rounded to float.
    void set(float rate) {
        sampleRate = rate;
        nyquist = rate * 0.5f;
        invSampleRate = 1.0f / rate;
        invNyquist = 1.0f / nyquist;
        piOverSampleRate = pi / rate;
    }
};
