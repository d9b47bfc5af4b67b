/*
 * Forwards runs of output samples to loops built at two widths, four lanes or eight, so callers
 * need not know which the CPU can run. A run goes either through one combined write, or through a
 * mix pass into a buffer and a write pass that reads it back. The plain entry points use the width
 * chosen for the CPU, while the InLanes variants take it from the caller.
 */
#include "engine/filterless_output.h"

#include "units/vector_lanes.h"

#define TAVORN_LANES_FILE "engine/filterless_output_lanes.inc"
#include "units/lane_widths.inc"

#ifdef TAVORN_EIGHT_LANES

// The eight lanes run where the CPU has AVX2.
using FilterlessWrite = void (*)(const FilterlessRun&, float*, float*, int, bool);
extern "C" {
// The ifunc attribute looks its resolver up by symbol name, so C linkage keeps that name
// unmangled.
TAVORN_RESOLVER static FilterlessWrite resolveFilterlessRun() {
    return cpuHasAvx2() ? eight_lanes::write : four_lanes::write;
}
}

#ifdef TAVORN_LOADER_PICKS
void writeFilterlessRun(const FilterlessRun& run, float* left, float* right, int n, bool replacing)
    __attribute__((ifunc("resolveFilterlessRun")));
#else
// Filled in during static initialization, so no other file's static initializer may call
// writeFilterlessRun.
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

// Nothing here checks the CPU: pass 8 only where AVX2 is present. Any other count, or a build
// without eight lanes, gets four.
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

// The filtered run's passes: the width is picked once as the binary loads.
namespace {
// Holding both passes together keeps them at the same width.
struct CFilteredRunPasses {
    void (*mix)(const FilterlessRun&, float*, int);
    void (*write)(const FilterlessRun&, const float*, float*, float*, int, bool);
};

CFilteredRunPasses filteredRunPasses(int lanes) {
#ifdef TAVORN_EIGHT_LANES
    if (lanes == 8)
        return {eight_lanes::mix, eight_lanes::writeMixed};
#endif
    (void)lanes;
    return {four_lanes::mix, four_lanes::writeMixed};
}

#ifdef TAVORN_EIGHT_LANES
const CFilteredRunPasses filteredPasses = filteredRunPasses(cpuHasAvx2() ? 8 : 4);
#else
const CFilteredRunPasses filteredPasses = filteredRunPasses(4);
#endif
} // namespace

void mixFilteredRun(const FilterlessRun& run, float* mix, int n) {
    filteredPasses.mix(run, mix, n);
}

void writeFilteredRun(const FilterlessRun& run, const float* mix, float* left, float* right, int n,
                      bool replacing) {
    filteredPasses.write(run, mix, left, right, n, replacing);
}

void mixFilteredRunInLanes(int lanes, const FilterlessRun& run, float* mix, int n) {
    filteredRunPasses(lanes).mix(run, mix, n);
}

void writeFilteredRunInLanes(int lanes, const FilterlessRun& run, const float* mix, float* left,
                             float* right, int n, bool replacing) {
    filteredRunPasses(lanes).write(run, mix, left, right, n, replacing);
}
