// Glide from one note's pitch to the next at a fixed rate. Pitches are in cents; the running
// pitch is kept as cents x 16384 (14 fraction bits) so that slow glides still move.
#pragma once

#include "units/float_convert.h"

#include <cmath>
#include <cstdint>

class CGlide {
public:
    static constexpr int kFractionBits = 14;
    static constexpr int32_t kOne = 1 << kFractionBits; // one cent in cents x 16384

    int32_t pitch() const { return current; }
    bool active() const { return gliding; }

    // The glide time in samples, rounded to whole samples.
    void setTime(float seconds, float sampleRate) {
        const float samples = sampleRate * seconds + 0.5f;
        lengthSamples = std::floor(samples);
    }

    // Starts at once from the pitch that sounds (cents), or glides there from the current one.
    void jumpTo(int32_t newPitch) {
        current = newPitch;
        gliding = false;
    }
    void glideTo(int32_t newPitch) {
        // A step that comes out as 0 ends the glide on its first sample, which is also what a
        // glide time of no samples (or a nonsense one) does.
        if (lengthSamples > 0.0f) {
            const double perSample = static_cast<double>(newPitch - current) /
                                         static_cast<double>(lengthSamples) * kOne +
                                     0.5;
            step = truncToInt32(perSample);
        } else {
            step = 0;
        }
        accumulator = current * kOne;
        target = newPitch;
        gliding = true;
    }

    // Ends a running glide at its target (the glide switch released).
    void finish() {
        if (!gliding)
            return;
        current = target;
        gliding = false;
    }

    // One sample on. The sum is formed in 64 bits so that no step can overflow; a step of 0
    // ends the glide at once.
    void advance() {
        const int64_t sum = int64_t{accumulator} + step;
        const int64_t next = sum >> kFractionBits;
        const bool arrived = step > 0 ? next >= target : step < 0 ? next <= target : true;
        if (arrived) {
            gliding = false;
            current = target;
            return;
        }
        accumulator = static_cast<int32_t>(sum);
        current = static_cast<int32_t>(next);
    }

    // n samples on, each sample's pitch into pitch: as n rounds of advance (while gliding) and
    // pitch().
    void advanceRun(int32_t* pitch, int n) {
        int k = 0;
        for (; k < n && gliding; ++k) {
            advance();
            pitch[k] = current;
        }
        for (; k < n; ++k)
            pitch[k] = current;
    }

    float lengthInSamples() const { return lengthSamples; }
    int32_t stepPerSample() const { return step; } // cents x 16384

private:
    int32_t current = 0;     // cents
    int32_t step = 0;        // cents x 16384 per sample
    int32_t target = 0;      // cents
    int32_t accumulator = 0; // cents x 16384
    float lengthSamples = 0.0f;
    bool gliding = false;
};
