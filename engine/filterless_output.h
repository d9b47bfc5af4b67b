// The mixer and the output stage of a run that no filter takes, in one pass over the
// oscillators' samples, four or (where the loader finds AVX2) eight samples at a time, each
// sample with the single-precision operations, in the order, of the one-sample steps; and the
// same two stages as passes of their own around a filter.
#pragma once

// The mixer: each oscillator's contribution is bounded by kMixClamp, their sum scaled by
// kMixScale (the float nearest 0.333333, not exactly one third).
inline constexpr float kMixClamp = 2.0f;
inline constexpr float kMixScale = 0.333333f;

struct FilterlessRun {
    const float* osc[3];    // the oscillators' samples
    const bool* ring;       // [3]: oscillator j ring-modulated by the next one
    const float* oscVolume; // [3]
    const float* envelope;  // the amp envelope of every sample, or its first where held
    float volume;           // gain = envelope x volume
    float panning;          // right share; the left share is 1 - panning
    // Every sample's envelope is envelope[0]: the array holds the first min(n, 8) samples only.
    bool envelopeHeld = false;
};

// mix = sum over j of clamp((ring[j] ? osc[j] x osc[j + 1] : osc[j]) x oscVolume[j]), x
// kMixScale; voice = mix x gain, split by the linear panning law into left and right, replacing
// or added to them; a sample that is not finite goes out as 0.
void writeFilterlessRun(const FilterlessRun& run, float* left, float* right, int n, bool replacing);

// A run that a filter takes between the mixer and the output stage, in two passes with the
// same operations: mixFilteredRun writes the mix of every sample (the run's envelope, volume and
// panning unread), writeFilteredRun the output stage of the filter's samples in mix.
void mixFilteredRun(const FilterlessRun& run, float* mix, int n);
void writeFilteredRun(const FilterlessRun& run, const float* mix, float* left, float* right, int n,
                      bool replacing);

// The same with a given number of lanes, one that cpuRunsLanes (units/vector_lanes.h). For tests.
void writeFilterlessRunInLanes(int lanes, const FilterlessRun& run, float* left, float* right,
                               int n, bool replacing);
void mixFilteredRunInLanes(int lanes, const FilterlessRun& run, float* mix, int n);
void writeFilteredRunInLanes(int lanes, const FilterlessRun& run, const float* mix, float* left,
                             float* right, int n, bool replacing);
