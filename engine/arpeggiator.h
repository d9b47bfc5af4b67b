// The arpeggiator: eight chord patterns stepped at a fixed step length. The offset of the
// current step, in semitones, is added to the working coarse tuning of all three oscillators.
#pragma once

#include "units/float_convert.h"

#include <cstdint>

struct ArpPattern {
    int32_t offsets[15]; // semitones; only the first length are used
    int32_t length;
};

constexpr int32_t kNumArpPatterns = 8;

inline constexpr ArpPattern kArpPatterns[kNumArpPatterns] = {
    {{0, 3, 7}, 3},     // Minor
    {{0, 4, 7}, 3},     // Major
    {{0, 3, 7, 12}, 4}, // MinOct
    {{0, 4, 7, 12}, 4}, // MajOct
    {{0, 12}, 2},       // Octave
    {{0, 12, -12}, 3},  // Oct2
    {{0, 7}, 2},        // Quint
    {{0, 7, 12}, 3},    // Quint2
};

class CArpeggiator {
public:
    static bool plays(int32_t mode) { return mode >= 0 && mode < kNumArpPatterns; }

    // The step length in samples, rounded; a step never lasts less than one sample, so a
    // negative length means the same as 0.
    void setStepLength(int32_t ms, float sampleRate) {
        const float seconds = static_cast<float>(ms) / 1000.0f;
        const int32_t samples =
            truncToInt32(static_cast<double>(seconds) * static_cast<double>(sampleRate) + 0.5);
        stepSamples = samples > 0 ? samples : 0;
    }
    int32_t stepLength() const { return stepSamples; }
    int32_t currentStep() const { return stepIndex; }

    // How many samples from now the current step's offset holds: up to its last sample.
    int samplesUnchanged() const { return countdown > 1 ? countdown : 1; }

    // The offset of pattern mode (0..7) for the next n samples, n at most samplesUnchanged().
    int32_t advance(int32_t mode, int n) {
        const ArpPattern& pattern = kArpPatterns[mode];
        if (stepIndex >= pattern.length || stepIndex < 0)
            stepIndex = 0;
        const int32_t offset = pattern.offsets[stepIndex];
        --countdown;
        if (countdown <= 0) {
            countdown = stepSamples;
            ++stepIndex;
        }
        if (n > 1) {
            countdown -= n - 1;
            if (countdown <= 0) {
                countdown = stepSamples;
                ++stepIndex;
            }
        }
        return offset;
    }

private:
    int32_t stepIndex = 0;
    int32_t stepSamples = 0;
    int32_t countdown = 0;
};
