#include "units/filter_x0x.h"

#include "units/filter_common.h"

namespace {
// Exponential maps: resonanceQ = exp(3.455 r - 1.2) spans about 0.301..9.54, and the resonance
// frequency exp(2.1553 c/nyquist + 1.5876 m + 6.109 - 1.2 (1 - r)) spans about 27.7..18994 Hz.
constexpr float kQSlope = 3.455f;
constexpr float kQOffset = 1.2f;
constexpr float kCutoffSlope = 2.1553f;
constexpr float kParamSlope = 1.5876f;
constexpr float kFrequencyOffset = 6.109f;
constexpr float kResonanceShift = 1.2f;
} // namespace

CFilterX0x::CFilterX0x(const SynthRate* rate) : rate(rate) {
    setCutoff(rate->nyquist, 0.0f, 0.0f);
}

void CFilterX0x::setCutoff(float newCutoff, float resonance, float param) {
    if (!filter_common::allFinite(y1, y2)) {
        reset();
    }
    float inputs[3];
    clampInputs(newCutoff, resonance, param, inputs);
    const float c = inputs[0];
    const float r = inputs[1];
    const float m = inputs[2];
    cutoff = c;
    // The same inputs give the same coefficients, and then a limited state's ringing hold
    // leaves it as it is (c2 does not fall).
    if (derivedFrom.same(inputs))
        return;
    if (r != lastResonance) {
        lastResonance = r;
        resonanceQ = filter_common::roundedExp(r * kQSlope - kQOffset);
    }
    const float exponent = c * rate->invNyquist * kCutoffSlope +
                           (m * kParamSlope + kFrequencyOffset) - (1.0f - r) * kResonanceShift;
    const float fr = filter_common::roundedExp(exponent);
    const float w = fr * rate->piOverSampleRate;
    const float radius = filter_common::roundedExp(-w / resonanceQ);
    const float oldC2 = c2;
    c0 = 2.0f * filter_common::roundedCos(2.0f * w) * radius;
    c1 = -radius * radius;
    c2 = 1.0f - c0 - c1;
    // Once the output has been past its bound, cutoff drops keep the held ringing's energy
    // (c2 is the denominator at 0 Hz, the gain there being 1).
    if (limited) {
        filter_common::holdRinging(y1, y2, oldC2, c2);
    }
}

void CFilterX0x::reset() {
    c0 = c1 = c2 = y1 = y2 = 0.0f;
    limited = false;
    derivedFrom.clear();
}
