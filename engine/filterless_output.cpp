#include "engine/filterless_output.h"

#include "units/vector_lanes.h"

#define TAVORN_LANES_FILE "engine/filterless_output_lanes.inc"
#include "units/lane_widths.inc"

#ifdef TAVORN_EIGHT_LANES

// The eight lanes run where the CPU has AVX2.
using FilterlessWrite = void (*)(const FilterlessRun&, float*, float*, int, bool);
extern "C" {
TAVORN_RESOLVER static FilterlessWrite resolveFilterlessRun() {
    return cpuHasAvx2() ? eight_lanes::write : four_lanes::write;
}
}

#ifdef TAVORN_LOADER_PICKS
void writeFilterlessRun(const FilterlessRun& run, float* left, float* right, int n, bool replacing)
    __attribute__((ifunc("resolveFilterlessRun")));
#else
static const FilterlessWrite filterlessWrite = resolveFilterlessRun();

void writeFilterlessRun(const FilterlessRun& run, float* left, float* right, int n,
                        bool replacing) {
    filterlessWrite(run, left, right, n, replacing);
}
#endif

#else

void writeFilterlessRun(const FilterlessRun& run, float* left, float* right, int n,
                        bool replacing) {
    four_lanes::write(run, left, right, n, replacing);
}

#endif

void writeFilterlessRunInLanes(int lanes, const FilterlessRun& run, float* left, float* right,
                               int n, bool replacing) {
#ifdef TAVORN_EIGHT_LANES
    if (lanes == 8) {
        eight_lanes::write(run, left, right, n, replacing);
        return;
    }
#endif
    (void)lanes;
    four_lanes::write(run, left, right, n, replacing);
}
