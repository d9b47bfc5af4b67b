/*
 * Derives p, f and q for the ladder in the header, afresh on every setCutoff() call, so a changed
 * rate takes effect at the next one.
 */
#include "units/filter_moog2.h"

namespace {
constexpr float kResonanceScale = 0.95f;
} // namespace

CFilterMoog2::CFilterMoog2(const SynthRate* rate) : rate(rate) {
    setCutoff(rate->nyquist, 0.0f);
}

void CFilterMoog2::setCutoff(float newCutoff, float resonance) {
    if (!filter_common::allFinite(b0, b1, b2, b3, b4)) {
        reset();
    }
    const float c = clampToRange(newCutoff, 0.0f, rate->nyquist);
    const float r = clampToRange(resonance, 0.0f, 1.0f);
    const float res = r * kResonanceScale;
    const float fr = c * rate->invNyquist;
    const float q1 = 1.0f - fr;
    p = fr + 0.8f * fr * q1;
    // Keeps each section's gain at 0 Hz, 2p / (1 + f), at 1: half of Nyquist gives p = 0.7 and f =
    // 0.4.
    f = p + p - 1.0f;
    // Resonance compensation: more feedback at low cutoffs, where the ladder loses gain.
    q = res * (1.0f + 0.5f * q1 * (1.0f - q1 + 5.6f * q1 * q1));
    cutoff = c;
}

void CFilterMoog2::reset() {
    b0 = b1 = b2 = b3 = b4 = 0.0f;
}
