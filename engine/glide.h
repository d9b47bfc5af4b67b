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
    void advance() { gliding = stepOn(accumulator, current, step, target); }

    // n samples on, each sample's pitch into pitch: as n rounds of advance (while gliding) and
    // pitch(). The state stays in locals over the run (pitch cannot alias it, but the compiler
    // cannot know that and would store and load it every sample).
    void advanceRun(int32_t* pitch, int n) {
        int32_t sum = accumulator;
        int32_t now = current;
        bool on = gliding;
        const int32_t by = step;
        const int32_t to = target;
        int k = 0;
        for (; k < n && on; ++k) {
            on = stepOn(sum, now, by, to);
            pitch[k] = now;
        }
        for (; k < n; ++k)
            pitch[k] = now;
        accumulator = sum;
        current = now;
        gliding = on;
    }

    float lengthInSamples() const { return lengthSamples; }
    int32_t stepPerSample() const { return step; } // cents x 16384

private:
    // advance's step on a glide's running sum and pitch; false where the glide arrives (the
    // pitch then is its target).
    static bool stepOn(int32_t& sum, int32_t& now, int32_t step, int32_t target) {
        const int64_t next = (int64_t{sum} + step) >> kFractionBits;
        const bool arrived = step > 0 ? next >= target : step < 0 ? next <= target : true;
        if (arrived) {
            now = target;
            return false;
        }
        sum = static_cast<int32_t>(int64_t{sum} + step);
        now = static_cast<int32_t>(next);
        return true;
    }

    int32_t current = 0;     // cents
    int32_t step = 0;        // cents x 16384 per sample
    int32_t target = 0;      // cents
    int32_t accumulator = 0; // cents x 16384
    float lengthSamples = 0.0f;
    bool gliding = false;
};
