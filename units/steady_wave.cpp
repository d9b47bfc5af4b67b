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
extern "C" {
TAVORN_RESOLVER static SteadyWaveRender resolveSteadyWave() {
    return cpuHasAvx2() ? eight_lanes::render : four_lanes::render;
}
}

#ifdef TAVORN_LOADER_PICKS
void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step)
    __attribute__((ifunc("resolveSteadyWave")));
#else
static const SteadyWaveRender steadyWaveRender = resolveSteadyWave();

void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step) {
    steadyWaveRender(wave, out, n, phase, step);
}
#endif

#else

void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step) {
    four_lanes::render(wave, out, n, phase, step);
}

#endif

void renderSteadyWaveInLanes(int lanes, const SteadyWave& wave, float* out, int n, uint32_t phase,
                             uint32_t step) {
#ifdef TAVORN_EIGHT_LANES
    if (lanes == 8) {
        eight_lanes::render(wave, out, n, phase, step);
        return;
    }
#endif
    (void)lanes;
    four_lanes::render(wave, out, n, phase, step);
}
