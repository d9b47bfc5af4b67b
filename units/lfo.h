// Low-frequency oscillator with a 30-bit phase: rising saw, pulse (low first), triangle, sine and
// a noise step that changes once per period. Reads the fixed tables; rate-dependent only
// through its increment.
#pragma once

#include <cstdint>

#include "units/noise_register.h"
#include "units/synth_tables.h"

class CLfo {
public:
    enum Wave { kSaw = 0, kPulse = 1, kTri = 2, kSine = 3, kNoise = 4 };
    static constexpr uint32_t kNoiseSeed = noise_register::kSeed;
    static constexpr int kPhaseBits = 30; // one period is 2^30
    static constexpr uint32_t kPhaseMask = (1u << kPhaseBits) - 1;
    static constexpr float kMinSpeed = 0.00001f; // Hz; an increment of 1 at 44100 Hz

    CLfo();

    // Keeps the speed in hertz and re-derives the increment for the new rate.
    void setSampleRate(float rate);
    void setSpeed(float hz);
    void setWave(int value);
    void setPulseWidth(int width);
    void setTrigger(bool on) { trigger = on; }
    void set(int width, bool on, int value, float hz);
    void restart();
    float process();
    // n samples of process() into out.
    void render(float* out, int n) {
        for (int k = 0; k < n; ++k)
            out[k] = process();
    }
    // n samples of process() whose outputs are not needed; getOutput gives the last one.
    void skip(int n);

    int getPhase() const { return phase; }
    int getIncrement() const { return increment; }
    int getWave() const { return wave; }
    int getPulseWidth() const { return pulseWidth; }
    float getOutput() const { return output; }
    float getSpeed() const { return speed; }
    bool getTrigger() const { return trigger; }

private:
    float waveValue(uint32_t i) const;

    int32_t phase = 0; // 0 .. 2^30 - 1
    int32_t increment = 1;
    int32_t wave = kSaw;
    int32_t pulseWidth = 32768; // 0..65536, against the top 16 phase bits
    float output = 0.0f;
    float speed = 0.05f;
    bool trigger = false;
    uint32_t noiseRegister = kNoiseSeed;
    float sampleRate = 44100.0f;
    const SynthFixedTables* fixed = nullptr;
};

inline float CLfo::waveValue(uint32_t i) const {
    switch (wave) {
    case kSaw:
        return fixed->bipolarRamp[i];
    case kPulse:
        return static_cast<int32_t>(i) < pulseWidth ? -1.0f : 1.0f;
    case kTri:
        return i < 32768 ? fixed->bipolarRamp[2 * i] : fixed->bipolarRamp[131071 - 2 * i];
    case kSine:
        return fixed->sine65536[i];
    case kNoise: {
        return fixed->bipolarRamp[noise_register::outputByte(noiseRegister) * 256];
    }
    default:
        return 0.0f;
    }
}

inline float CLfo::process() {
    const uint32_t i = static_cast<uint32_t>(phase) >> 14;
    const float value = waveValue(i);
    // Unsigned: phase < 2^30 plus an increment below 2^31 cannot overflow.
    uint32_t next = static_cast<uint32_t>(phase) + static_cast<uint32_t>(increment);
    if (next > kPhaseMask) {
        next &= kPhaseMask;
        noiseRegister = noise_register::clock(noiseRegister);
    }
    phase = static_cast<int32_t>(next);
    output = value;
    return value;
}

inline void CLfo::skip(int n) {
    if (n <= 0)
        return;
    // With an increment below one period each sample wraps at most once, so the first n - 1
    // samples come down to one sum; the last runs in full for its output.
    if (static_cast<uint32_t>(increment) <= kPhaseMask) {
        const uint64_t total =
            uint64_t{static_cast<uint32_t>(phase)} +
            uint64_t{static_cast<uint32_t>(increment)} * static_cast<uint64_t>(n - 1);
        for (uint64_t wraps = total >> kPhaseBits; wraps > 0; --wraps)
            noiseRegister = noise_register::clock(noiseRegister);
        phase = static_cast<int32_t>(total & kPhaseMask);
    } else {
        for (int k = 1; k < n; ++k)
            process();
    }
    process();
}
