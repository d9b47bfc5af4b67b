// A steady stretch of one oscillator (COscillator::stretchRun, within its group's steadyStretch)
// four samples at a time, for a loop that renders it among other work: each next() gives the next
// four samples, those of the steady-wave renderer (steady_wave.h), exactly as four render() calls.
// Include once per file.
#pragma once

#include "units/oscillator.h"
#include "units/steady_noise.h"
#include "units/steady_wave.h"
#include "units/synth_tables.h"
#include "units/vector_lanes.h"

#include <cstdint>

#include <emmintrin.h>

namespace {
namespace oscillator_lanes {
using CLanes = CFourLanes;
#include "units/steady_wave_lanes.inc"
} // namespace oscillator_lanes

class COscillatorLanes {
public:
    // A noise oscillator's run goes to room that start is given: start renders it ahead (its
    // value holds between the wraps, which the loop's lanes need not test), and next reads it as
    // a saw table, one table step a sample at fraction 0, so each lane's interpolation
    // 1 * value + 0 * successor is the value itself (the noise values are finite and never -0).
    // The room holds the run and this many more: two groups of four past the run's end and the
    // last read's successor.
    static constexpr int kNoiseRoomPast = 9;

    // The lanes of the oscillator's next run of n samples (at most 4095, the saw table's last
    // step); false where the run has no closed form, or is noise without room for its run.
    bool start(const COscillator& oscillator, float* noiseRoom, int n) {
        using namespace oscillator_lanes;
        SteadyWave wave;
        uint32_t phase = 0;
        uint32_t step = 0;
        if (!oscillator.stretchRun(wave, phase, step))
            return false;
        if (wave.shape == COscillator::kNoise) {
            if (noiseRoom == nullptr)
                return false;
            const int read = ((n + 3) & ~3) + 4; // the groups next gives
            CSteadyNoise(wave.table, wave.noiseRegister, phase, step).render(noiseRoom, read + 1);
            wave = {COscillator::kSaw, noiseRoom, 0, 0.0f};
            phase = 0;
            step = uint32_t{1} << COscillator::kFractionBits;
        }
        shape = wave.shape;
        table = wave.table;
        pulseOffset = wave.pulseOffset;
        pulseDc = wave.pulseDc;
        p = phase << kScaleBits;
        s = step << kScaleBits;
        lanes = CLanes::phases(p, s);
        return true;
    }

    [[gnu::always_inline]] __m128 next() {
        using namespace oscillator_lanes;
        __m128 out;
        switch (shape) {
        case COscillator::kSaw:
            out = valuesOf(CSaw{table});
            break;
        case COscillator::kPulse:
            out = valuesOf(CPulse{
                {table, static_cast<uint32_t>(pulseOffset) << kWaveShift}, pulseOffset, pulseDc});
            break;
        case COscillator::kTri:
            out = valuesOf(CTri{{table, uint32_t{SynthTables::kWaveSize / 2} << kWaveShift}});
            break;
        default:
            out = valuesOf(CSine{table});
            break;
        }
        p += 4 * s;
        lanes = CLanes::add(lanes, 4 * s);
        return out;
    }

private:
    template <typename Wave> [[gnu::always_inline]] __m128 valuesOf(const Wave& wave) const {
        using namespace oscillator_lanes;
        return wave.lanes(lanes, p, s, CWeights(lanes));
    }

    // Set by start(): a run's lanes are made many times a second and need no other set-up.
    int32_t shape;
    const float* table;
    int32_t pulseOffset;
    float pulseDc;
    uint32_t p; // the scaled phase of the next four samples' first
    uint32_t s; // the scaled step
    __m128i lanes;
};

} // namespace
