// Calls into the filter unit of the selected type: coefficient updates and samples. Shared by
// the render loop and resume; inline so the loop pays no call per sample.
#pragma once

#include "engine/tavorn_synth.h"
#include "units/filter_8580.h"
#include "units/filter_bw24db.h"
#include "units/filter_ch12db.h"
#include "units/filter_dirty.h"
#include "units/filter_moog.h"
#include "units/filter_moog2.h"
#include "units/filter_x0x.h"

// One unit over a run of samples. The unit works on a local copy, whose state the samples
// cannot alias, so it stays in registers; the copy goes back at the end.
template <typename Filter> void filterRun(Filter& unit, float* samples, int n) {
    Filter local = unit;
    for (int k = 0; k < n; ++k)
        samples[k] = local.process(samples[k]);
    unit = local;
}

inline void CTavornSynth::updateFilter(float cutoff, float resonance, float filterParam) {
    if (filterUpdateCounter != kFilterUpdateInterval)
        return;
    switch (live.filterType) {
    case 1:
        filterDirty->setCutoff(cutoff, resonance);
        break;
    case 2:
        filterMoog->setCutoff(cutoff, resonance);
        break;
    case 3:
        filterMoog2->setCutoff(cutoff, resonance);
        break;
    case 4:
        filterCh12db->setCutoff(cutoff, resonance);
        break;
    case 5:
        filterX0x->setCutoff(cutoff, resonance, filterParam);
        break;
    case 6:
        filter8580->setCutoff(cutoff, resonance);
        break;
    case 7:
        filterBw24db->setCutoff(cutoff, resonance);
        break;
    default:
        break;
    }
}

inline float CTavornSynth::processFilter(int32_t type, float in) {
    switch (type) {
    case 1:
        return filterDirty->process(in);
    case 2:
        return filterMoog->process(in);
    case 3:
        return filterMoog2->process(in);
    case 4:
        return filterCh12db->process(in);
    case 5:
        return filterX0x->process(in);
    case 6:
        return filter8580->process(in);
    case 7:
        return filterBw24db->process(in);
    default:
        return in;
    }
}

// The selected unit over a run of samples, in place.
inline void CTavornSynth::processFilterRun(int32_t type, float* samples, int n) {
    switch (type) {
    case 1:
        filterRun(*filterDirty, samples, n);
        break;
    case 2:
        filterRun(*filterMoog, samples, n);
        break;
    case 3:
        filterRun(*filterMoog2, samples, n);
        break;
    case 4:
        filterRun(*filterCh12db, samples, n);
        break;
    case 5:
        filterRun(*filterX0x, samples, n);
        break;
    case 6:
        filterRun(*filter8580, samples, n);
        break;
    case 7:
        filterRun(*filterBw24db, samples, n);
        break;
    default:
        break;
    }
}
