// A steady stretch of one oscillator (COscillator::stretchRun, within its group's steadyStretch)
// four samples at a time, for a loop that renders it among other work: each next() gives the next
// four samples, those of the steady-wave renderer (steady_wave.h), exactly as four render() calls.
// Include once per file.
#pragma once

#include "units/oscillator.h"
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
    // False where the oscillator's run has no closed form.
    bool start(const COscillator& oscillator) {
        using namespace oscillator_lanes;
        SteadyWave wave;
        uint32_t phase = 0;
        uint32_t step = 0;
        if (!oscillator.stretchRun(wave, phase, step))
            return false;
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
