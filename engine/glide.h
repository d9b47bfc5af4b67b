// Glide from one note's pitch to the next at a fixed rate. Pitches are in cents; the running
// pitch is kept as cents x 16384 (14 fraction bits) so that slow glides still move.
#pragma once

#include "units/float_convert.h"

#include <algorithm>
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
    // pitch(). Before it arrives, a glide's sample k takes the running sum plus k + 1 steps, in
    // fraction bits; those sums lie short of the target, so they fit the 32-bit sum as advance
    // forms them one by one.
    void advanceRun(int32_t* pitch, int n) {
        const int moving =
            gliding ? static_cast<int>(std::min<int64_t>(samplesBeforeArrival(), n)) : 0;
        // Locals: pitch could alias the members as far as the compiler knows.
        const auto from = static_cast<uint32_t>(accumulator);
        const auto by = static_cast<uint32_t>(step);
        for (int k = 0; k < moving; ++k)
            pitch[k] =
                static_cast<int32_t>(from + by * static_cast<uint32_t>(k + 1)) >> kFractionBits;
        accumulator = static_cast<int32_t>(from + by * static_cast<uint32_t>(moving));
        if (moving > 0)
            current = pitch[moving - 1];
        if (gliding && moving < n) {
            current = target;
            gliding = false;
        }
        const int32_t now = current;
        for (int k = moving; k < n; ++k)
            pitch[k] = now;
    }

    float lengthInSamples() const { return lengthSamples; }
    int32_t stepPerSample() const { return step; } // cents x 16384

private:
    // The samples from now on whose pitch falls short of the target, where advance moves on
    // without arriving: the sample after them arrives (the sum's whole cents reach the target).
    int64_t samplesBeforeArrival() const {
        const int64_t from = accumulator;
        if (step > 0) {
            const int64_t to = int64_t{target} * kOne; // the first sum at the target
            return to <= from ? 0 : (to - from + step - 1) / step - 1;
        }
        if (step < 0) {
            const int64_t to = (int64_t{target} + 1) * kOne - 1; // the last sum at the target
            return from <= to ? 0 : (from - to - step - 1) / -int64_t{step} - 1;
        }
        return 0;
    }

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
