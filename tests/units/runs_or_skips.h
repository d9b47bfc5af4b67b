// Drives a unit that renders or skips runs of samples, for tests that compare it with the same
// unit taken sample by sample.
#pragma once

// Run number sample / run of a unit: every third one skipped (its outputs unread), the others
// rendered into out. Returns true when skipped.
template <typename Unit> bool renderOrSkip(Unit& unit, float* out, int sample, int run) {
    const bool skipped = (sample / run) % 3 == 2;
    if (skipped)
        unit.skip(run);
    else
        unit.render(out, run);
    return skipped;
}
