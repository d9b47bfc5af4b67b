/*
 * Routes a wave run to a renderer four or eight lanes wide, for a steady pitch (render) or a
 * moving one (renderStepped). Where the eight-lane code is built, one CPU test per entry point
 * settles the width before ordinary calls arrive, so no call repeats it; otherwise calls go
 * straight to four lanes. The InLanes variants skip that choice and take the width from their
 * caller. The arguments pass through unchanged, so the limits on step and phase are the caller's
 * to keep.
 */
#include "units/steady_wave.h"

#include "units/oscillator.h"
#include "units/vector_lanes.h"

// Each lane width renders the run's scaled phases in vector lanes (for the fraction weights) and
// addresses its table reads from the scalar phase, one 64-bit read per lane for a value and its
// successor (at the last value, the copy of the first that follows the table's period).
#define TAVORN_LANES_FILE "units/steady_wave_lanes.inc"
#include "units/lane_widths.inc"

#ifdef TAVORN_EIGHT_LANES

// The eight lanes run where the CPU has AVX2.
using SteadyWaveRender = void (*)(const SteadyWave&, float*, int, uint32_t, uint32_t);
using SteppedWaveRender = uint64_t (*)(const SteppedWave&, const int32_t*, float*, int, uint32_t,
                                       uint32_t&, uint32_t&, int&);
extern "C" {
// The ifunc attribute below names its resolver by symbol string, which is why these have C
// linkage: a mangled name would not match. A rename has to be made in the string too.
TAVORN_RESOLVER static SteadyWaveRender resolveSteadyWave() {
    return cpuHasAvx2() ? eight_lanes::render : four_lanes::render;
}
TAVORN_RESOLVER static SteppedWaveRender resolveSteppedWave() {
    return cpuHasAvx2() ? eight_lanes::renderStepped : four_lanes::renderStepped;
}
}

#ifdef TAVORN_LOADER_PICKS
// The loader runs the resolver while it binds the symbol, possibly before any constructor, so a
// resolver must not rely on globals that are set up at run time.
void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step)
    __attribute__((ifunc("resolveSteadyWave")));
uint64_t renderSteppedWave(const SteppedWave& run, const int32_t* pitch, float* out, int n,
                           uint32_t phase, uint32_t& steps, uint32_t& last, int& moves)
    __attribute__((ifunc("resolveSteppedWave")));
#else
// Without ifunc the choice is held in pointers filled by this file's static initialisation; each
// call then costs one indirect jump.
static const SteadyWaveRender steadyWaveRender = resolveSteadyWave();
static const SteppedWaveRender steppedWaveRender = resolveSteppedWave();

uint64_t renderSteppedWave(const SteppedWave& run, const int32_t* pitch, float* out, int n,
                           uint32_t phase, uint32_t& steps, uint32_t& last, int& moves) {
    return steppedWaveRender(run, pitch, out, n, phase, steps, last, moves);
}

void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step) {
    steadyWaveRender(wave, out, n, phase, step);
}
#endif

#else

void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step) {
    four_lanes::render(wave, out, n, phase, step);
}

uint64_t renderSteppedWave(const SteppedWave& run, const int32_t* pitch, float* out, int n,
                           uint32_t phase, uint32_t& steps, uint32_t& last, int& moves) {
    return four_lanes::renderStepped(run, pitch, out, n, phase, steps, last, moves);
}

#endif

void renderSteadyWaveInLanes(int lanes, const SteadyWave& wave, float* out, int n, uint32_t phase,
                             uint32_t step) {
#ifdef TAVORN_EIGHT_LANES
    // Calls the eight-lane code with no CPU test, so the caller must have checked that the CPU
    // runs this width. Any count other than 8 falls through to four lanes, as does 8 itself in a
    // build without the eight-lane code.
    if (lanes == 8) {
        eight_lanes::render(wave, out, n, phase, step);
        return;
    }
#endif
    (void)lanes;
    four_lanes::render(wave, out, n, phase, step);
}

uint64_t renderSteppedWaveInLanes(int lanes, const SteppedWave& run, const int32_t* pitch,
                                  float* out, int n, uint32_t phase, uint32_t& steps,
                                  uint32_t& last, int& moves) {
#ifdef TAVORN_EIGHT_LANES
    // Selects the width as renderSteadyWaveInLanes does; steps, last and moves are filled by the
    // chosen renderer.
    if (lanes == 8)
        return eight_lanes::renderStepped(run, pitch, out, n, phase, steps, last, moves);
#endif
    (void)lanes;
    return four_lanes::renderStepped(run, pitch, out, n, phase, steps, last, moves);
}
