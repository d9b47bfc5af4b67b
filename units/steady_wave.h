// An oscillator's table wave over a run at a fixed pitch, a pulse at a fixed width or at every
// sample's own: the interpolated table reads of COscillator's sawAt, pulseAt, triAt and sineAt,
// four samples at a time or, where the loader finds AVX2 (64-bit ELF builds), eight; every sample
// is the one-sample value.
#pragma once

#include <cstdint>

struct SteadyWave {
    int32_t shape; // COscillator::kSaw, kPulse, kTri or kSine
    // The saw table (saw, pulse), parabola table (tri) or fine sine (sine) of a table set, whose
    // period is followed by a copy of its first value.
    const float* table;
    int32_t pulseOffset; // pulse only: the shifted read's distance in table steps, 1..4096
    float pulseDc;       // pulse only
    // Pulse only, unless null: every sample's width (any value, clamped as setPulseWidth clamps
    // it), which then stands for pulseOffset and pulseDc.
    const int32_t* pulseWidths = nullptr;
};

// out[k] = the wave at the 12.16 phase phase + k * step, modulo one period, for k < n. The step
// must be below one period.
void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step);

// The same with a given number of lanes, one that cpuRunsLanes (units/vector_lanes.h). For tests.
void renderSteadyWaveInLanes(int lanes, const SteadyWave& wave, float* out, int n, uint32_t phase,
                             uint32_t step);
