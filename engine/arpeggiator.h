// The arpeggiator's eight chord patterns and its per-sample step: the offset of the current
// step, in semitones, is added to the working coarse tuning of all three oscillators.
#pragma once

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

// Advances the arpeggio of pattern mode (0..7) by one sample and returns this sample's offset.
inline int32_t stepArpeggio(int32_t mode, int32_t& stepIndex, int32_t& countdown,
                            int32_t stepSamples) {
    const ArpPattern& pattern = kArpPatterns[mode];
    if (stepIndex >= pattern.length || stepIndex < 0)
        stepIndex = 0;
    const int32_t offset = pattern.offsets[stepIndex];
    --countdown;
    if (countdown <= 0) {
        countdown = stepSamples;
        ++stepIndex;
    }
    return offset;
}
