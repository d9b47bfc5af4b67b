/*
 * Turns cutoff and resonance into the section coefficients k and p and the feedback amount r that
 * process() reads on each sample.
 */
#include "units/filter_moog.h"

namespace {
constexpr float kResonanceScale = 0.95f;
constexpr float kScaleExponent = 1.386249f; // ln 4: the feedback scale runs from 4 at 0 Hz to 1
} // namespace

CFilterMoog::CFilterMoog(const SynthRate* rate) : rate(rate) {
    setCutoff(rate->nyquist, 0.0f);
}

void CFilterMoog::setCutoff(float newCutoff, float resonance) {
    if (!filter_common::allFinite(y1, y2, y3, y4, oldx)) {
        reset();
    }
    const float c = clampToRange(newCutoff, 0.0f, rate->nyquist);
    const float res = clampToRange(resonance, 0.0f, 1.0f) * kResonanceScale;
    if (derivedFrom.same({c, res}))
        return;
    const float fr = c * rate->invNyquist;
    k = 3.6f * fr - 1.6f * fr * fr - 1.0f;
    // Gives each section a gain of 1 at 0 Hz, 2p / (1 + k). At half of Nyquist k is 0.4, p 0.7 and
    // the feedback scale below about 1.52.
    p = (k + 1.0f) * 0.5f;
    const float scale = filter_common::roundedExp((1.0f - p) * kScaleExponent);
    r = res * scale;
    cutoff = c;
}

void CFilterMoog::reset() {
    y1 = y2 = y3 = y4 = 0.0f;
    oldx = 0.0f;
}
