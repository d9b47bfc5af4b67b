#include "units/filter_dirty.h"

#include "units/filter_common.h"

namespace {
constexpr float kMaxCutoff = 20000.0f; // fixed limit, independent of the sample rate
constexpr float kResonanceScale = 0.985f;
// f must stay below 1 (feedback divides by 1 - f); above the Nyquist frequency, at rates below
// 40000 Hz, it would exceed 1 and the filter would no longer hold its shape.
constexpr float kMaxF = 0.99999f;
} // namespace

CFilterDirty::CFilterDirty(const SynthRate* rate) : rate(rate) {
    setCutoff(rate->nyquist, 0.0f);
}

void CFilterDirty::setCutoff(float newCutoff, float resonance) {
    if (!filter_common::allFinite(buf0, buf1)) {
        reset();
    }
    const float c = clampToRange(newCutoff, 0.0f, kMaxCutoff);
    const float r = clampToRange(resonance, 0.0f, 1.0f);
    q = r * kResonanceScale;
    f = c * rate->invNyquist;
    if (f > kMaxF) {
        f = kMaxF;
    }
    feedback = q + q / (1.0f - f);
    cutoff = c;
}

void CFilterDirty::setMode(int newMode) {
    mode = newMode < 0 ? 0 : (newMode > 3 ? 3 : newMode);
}

void CFilterDirty::reset() {
    buf0 = 0.0f;
    buf1 = 0.0f;
}
