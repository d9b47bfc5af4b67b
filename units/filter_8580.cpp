#include "units/filter_8580.h"

#include "units/filter_common.h"

namespace {
constexpr float kMaxCutoff = 12000.0f;    // fixed limit, independent of the sample rate
constexpr float kStepSeconds = 0.000005f; // the integrators' fixed 5 us step (a 200 kHz clock)
constexpr float kStepRate = 200000.0f;
constexpr float kQOffset = 0.707f;         // resonance 0 gives Q = 0.707, a flat response
constexpr float kMaxSubsteps = 1000000.0f; // beyond any real rate; keeps the int conversion defined
} // namespace

CFilter8580::CFilter8580(const SynthRate* rate) : rate(rate) {
    setRate(rate->sampleRate);
    setCutoff(rate->nyquist, 0.0f);
}

void CFilter8580::setRate(float sampleRate) {
    const float steps = kStepRate / sampleRate + 0.5f;
    // A rate with no sensible step count (0, negative, non-finite, below 0.2 Hz) gives 0 steps:
    // the state then stands still instead of the conversion being undefined.
    substeps = (steps >= 0.0f && steps <= kMaxSubsteps) ? static_cast<int>(steps) : 0;
}

void CFilter8580::setCutoff(float newCutoff, float newResonance) {
    if (!filter_common::allFinite(vhp, vbp, vlp)) {
        reset();
    }
    const float c = clampToRange(newCutoff, 0.0f, kMaxCutoff);
    const float r = clampToRange(newResonance, 0.0f, 1.0f);
    w = 2.0f * rate->pi * c * kStepSeconds;
    invQ = 1.0f / (r + kQOffset);
    cutoff = c;
    resonance = r;
}

void CFilter8580::reset() {
    vhp = vbp = vlp = 0.0f;
}
