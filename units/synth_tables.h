// Lookup tables the sound units read: pitch in cents to phase step and band-limited wavetable
// pair, and the wavetables themselves. One immutable set per sample rate, shared by every holder
// of a CSynthTablesHandle for that rate and freed when none is left (one unused set is kept for
// a quick return); the rate-independent tables form one fixed set shared by all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "units/synth_tables_handle.h"

// Tables that do not depend on the sample rate, built once per process.
struct SynthFixedTables {
    static constexpr int kFineSize = 65536;       // sine65536, bipolarRamp
    static constexpr int kPulseWidthSteps = 4096; // indexed by pulse width >> 4
    // The sine's period is followed by a copy of its first value (and padding to a cache line),
    // so a read of a value and its successor never wraps.
    static constexpr int kFineStride = kFineSize + 16;

    float sine65536[kFineStride];               // sin(k * pi / 32768), k < kFineSize
    float bipolarRamp[kFineSize];               // (k - 32768) / 32768, -1 .. 32767/32768
    int32_t pulseOffsetTable[kPulseWidthSteps]; // 4096 - w
    float pulseDcTable[kPulseWidthSteps];       // w / 2048 - 1

    static const SynthFixedTables& instance();
};

struct SynthTables {
    static constexpr int kPitchCount = 14400; // pitches 0..14399 cents
    static constexpr int kMaxPitch = kPitchCount - 1;
    // A pitch in cents as the per-pitch tables take it: 0 to kMaxPitch.
    static constexpr int32_t clampedPitch(int32_t cents) {
        return cents < 0 ? 0 : (cents > kMaxPitch ? kMaxPitch : cents);
    }
    static constexpr int kWaveSize = 4096; // steps per wavetable period (12-bit phase index)
    static constexpr int kWaveMask = kWaveSize - 1;
    // Each wavetable's period is followed by a copy of its first value (and padding to a cache
    // line), so a read of a value and its successor never wraps.
    static constexpr int kWaveStride = kWaveSize + 16;
    static constexpr int kBandKeyCount = 65536; // half-hertz keys
    static constexpr int kMaxBandTables = 144;  // at most one wavetable pair per semitone
    static constexpr int kSemitoneCount = 144;
    static constexpr float kDefaultRate = 44100.0f;
    // Rates outside this range (and NaN) are brought into it before building, so a host's
    // nonsense rate cannot make the harmonic counts or phase steps unbounded.
    static constexpr float kMinRate = 1000.0f;
    static constexpr float kMaxRate = 1000000.0f;

    // A fresh set that bypasses the cache (CSynthTablesHandle shares cached ones).
    static std::unique_ptr<SynthTables> build(float sampleRate);
    // The rate a request for sampleRate is built at.
    static float usableRate(float sampleRate);
    // Sets the cache holds, in use or kept unused.
    static int cachedSetCount();

    float sampleRate() const { return rate; }
    const SynthFixedTables& fixed() const { return *fixedTables; }

    // A set is megabytes, all written while it is built: it lives in huge pages where the kernel
    // offers them (units/huge_pages.h), instead of one page fault per 4 KiB written.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;

    float rate = kDefaultRate;
    const SynthFixedTables* fixedTables = nullptr;
    int32_t bandTableCount = 0; // valid pairs in sawTables/parabolaTables

    float pitchFrequency[kPitchCount];           // 6.875 * 2^(c/1200) Hz
    int32_t pitchIncrement[kPitchCount];         // whole phase steps per sample
    int32_t pitchIncrementFraction[kPitchCount]; // 16-bit fraction of the phase step
    int32_t pitchBandKey[kPitchCount];           // trunc(2 * frequency), half-hertz
    int32_t bandTableIndex[kBandKeyCount];       // half-hertz key -> wavetable pair
    // The same per pitch: the 12.16 phase step (kStepBeyondPeriod where it reaches a whole
    // period) and the offset of the wavetable pair from the first.
    static constexpr uint32_t kStepBeyondPeriod = 0xFFFFFFFFu;
    uint32_t pitchPhaseStep[kPitchCount];
    int32_t pitchWaveOffset[kPitchCount];
    float sawTables[kMaxBandTables][kWaveStride];      // falling sawtooth, table 0 peaks at +-1
    float parabolaTables[kMaxBandTables][kWaveStride]; // -1 at k = 0, +1 at k = 2048 (table 0)
};
