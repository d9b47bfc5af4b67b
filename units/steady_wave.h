// An oscillator's wave over a run at a fixed pitch, a pulse at a fixed width or at every sample's
// own: the interpolated table reads of COscillator's sawAt, pulseAt, triAt and sineAt, four
// samples at a time or, where the loader finds AVX2 (64-bit ELF builds), eight; every sample is
// the one-sample value. A steady noise run (its register's values) renders through CSteadyNoise
// (steady_noise.h).
#pragma once

#include <cstdint>

struct SteadyWave {
    int32_t shape; // COscillator::kSaw, kPulse, kTri, kSine or kNoise
    // The saw table (saw, pulse), parabola table (tri) or fine sine (sine) of a table set, whose
    // period is followed by a copy of its first value; the bipolar ramp (noise).
    const float* table;
    int32_t pulseOffset; // pulse only: the shifted read's distance in table steps, 1..4096
    float pulseDc;       // pulse only
    // Pulse only, unless null: every sample's width (any value, clamped as setPulseWidth clamps
    // it), which then stands for pulseOffset and pulseDc.
    const int32_t* pulseWidths = nullptr;
    uint32_t noiseRegister = 0; // noise only: the register before the run's first sample
};

// out[k] = the wave at the 12.16 phase phase + k * step, modulo one period, for k < n; the step
// must be below one period. The table waves only: a noise run renders through CSteadyNoise.
void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step);

// The same with a given number of lanes, one that cpuRunsLanes (units/vector_lanes.h). For tests.
void renderSteadyWaveInLanes(int lanes, const SteadyWave& wave, float* out, int n, uint32_t phase,
                             uint32_t step);

// A run whose pitch moves: wave.table is the set's first table (sawTables[0], parabolaTables[0])
// or the fine sine, and each sample's step and table come from its pitch through pitchStep and
// pitchBand (a table set's pitchPhaseStep and pitchWaveOffset, the sine reading no band), the
// pitch clamped as COscillator::setPitch clamps it. The pulse width is fixed.
struct SteppedWave {
    SteadyWave wave;
    const uint32_t* pitchStep;
    const int32_t* pitchBand;
};

// out[k] = the wave at sample k's step and table and the 12.16 phase phase plus the steps of the
// samples before it, modulo one period, for k < n. Returns phase plus every step; steps gets
// every step or'ed, last the last sample's step and moves the number of samples whose pitch
// differs from the one before (each costs about a group of reads). Where a step reaches a period
// the samples are of no use, but every read stays within the tables.
uint64_t renderSteppedWave(const SteppedWave& run, const int32_t* pitch, float* out, int n,
                           uint32_t phase, uint32_t& steps, uint32_t& last, int& moves);

// The same with a given number of lanes, as renderSteadyWaveInLanes. For tests.
uint64_t renderSteppedWaveInLanes(int lanes, const SteppedWave& run, const int32_t* pitch,
                                  float* out, int n, uint32_t phase, uint32_t& steps,
                                  uint32_t& last, int& moves);
