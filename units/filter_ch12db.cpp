/*
 * Derives the coefficients f and damp that process() in the header runs on, from a cutoff and
 * resonance held to their ranges.
 */
#include "units/filter_ch12db.h"

#include "units/filter_common.h"

namespace {
constexpr float kResonanceScale =
    0.95f; // damp never reaches 0, so the filter never self-oscillates
} // namespace

CFilterCh12db::CFilterCh12db(const SynthRate* rate) : rate(rate) {
    setCutoff(rate->nyquist, 0.0f);
}

void CFilterCh12db::setCutoff(float newCutoff, float resonance) {
    if (!filter_common::allFinite(low, band, high, notch)) {
        reset();
    }
    const float c = clampToRange(newCutoff, 0.0f, rate->nyquist);
    const float r = clampToRange(resonance, 0.0f, 1.0f);
    // Comes after the state check, so that repeated inputs, which keep the coefficients, still
    // clear a non-finite state.
    if (derivedFrom.same({c, r}))
        return;
    const float angle = rate->pi * c * rate->invSampleRate;
    f = filter_common::roundedSin(angle);
    damp = 1.0f - (r * kResonanceScale);
    cutoff = c;
}

void CFilterCh12db::reset() {
    low = band = high = notch = 0.0f;
}
