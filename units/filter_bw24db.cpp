#include "units/filter_bw24db.h"

#include "units/filter_common.h"

#include <cmath>

namespace {
// Cutoff limits as fractions of the rate: they hold tan's argument within 0.0005 pi..0.48 pi.
constexpr float kMinCutoffRatio = 0.0005f;
constexpr float kMaxCutoffRatio = 0.48f;
// Analog damping of the two sections of a fourth-order Butterworth: 2 cos(3 pi/8), 2 cos(pi/8).
constexpr float kDampingA = 0.765367f;
constexpr float kDampingB = 1.847759f;
constexpr float kResonanceDivisor = 40.0f; // resonance 1 divides both dampings by 41

// Carries one section's state (s1, s2) from the coefficients (a1, a2) to (n1, n2) so that its
// free output keeps its level and has its velocity scaled by `scale`. The direct form's state is
// no level itself: near the Nyquist frequency it holds a large alternating part that the zeros of
// the numerator 1, 2, 1 cancel. So the state goes through the section's next two free outputs
//   y0 = (2 - a1) s1 + (1 - a2) s2,  y1 = (1 - a2 - a1 (2 - a1)) s1 - a2 (2 - a1) s2
// and back with the new coefficients, whose map has the determinant -(1 - n1 + n2)^2.
void carryRinging(float& s1, float& s2, float a1, float a2, float n1, float n2, double scale) {
    const auto freeOutputs = [](double c1, double c2, double x1, double x2, double& y0,
                                double& y1) {
        y0 = (2.0 - c1) * x1 + (1.0 - c2) * x2;
        y1 = (1.0 - c2 - c1 * (2.0 - c1)) * x1 - c2 * (2.0 - c1) * x2;
    };
    double y0 = 0.0;
    double y1 = 0.0;
    freeOutputs(a1, a2, s1, s2, y0, y1);
    y1 = y0 + (y1 - y0) * scale;
    const double m11 = 2.0 - n1;
    const double m12 = 1.0 - n2;
    const double m21 = 1.0 - n2 - n1 * (2.0 - n1);
    const double m22 = -n2 * (2.0 - n1);
    const double det = m11 * m22 - m12 * m21;
    if (!(std::fabs(det) > 1e-30)) {
        return;
    }
    s1 = static_cast<float>((y0 * m22 - m12 * y1) / det);
    s2 = static_cast<float>((m11 * y1 - m21 * y0) / det);
}

} // namespace

CFilterBw24db::CFilterBw24db(const SynthRate* rate) : rate(rate) {
    setRate(rate->sampleRate);
    setCutoff(rate->nyquist, 0.0f);
}

void CFilterBw24db::setRate(float sampleRate) {
    fourRateSquared = 4.0f * sampleRate * sampleRate;
    eightRateSquared = 8.0f * sampleRate * sampleRate;
    twoRate = 2.0f * sampleRate;
    piOverRate = rate->pi / sampleRate;
    minCutoff = sampleRate * kMinCutoffRatio;
    maxCutoff = sampleRate * kMaxCutoffRatio;
    derivedFrom.clear();
}

void CFilterBw24db::setCutoff(float cutoff, float resonance) {
    if (!filter_common::allFinite(s1a, s2a, s1b, s2b)) {
        reset();
    }
    const float c = clampToRange(cutoff, minCutoff, maxCutoff);
    const float r = clampToRange(resonance, 0.0f, 1.0f);
    // The same cutoff and resonance give the same coefficients (a held note's every update), so
    // they stay; but a limited state carries its ringing at every update, moved or not.
    if (derivedFrom.same({c, r}) && !limited)
        return;
    // Prewarped analog frequency 2 rate tan(pi c / rate).
    const float wa = filter_common::roundedTan(piOverRate * c) * twoRate;
    const float g = kResonanceDivisor * r + 1.0f;
    const float i2 = 1.0f / (wa * wa);
    const float a = fourRateSquared * i2 + 1.0f;
    const float cTerm = 2.0f - eightRateSquared * i2;

    const float bA = twoRate * ((kDampingA / g) / wa);
    const float g1 = 1.0f / (a + bA);
    const float newA1 = cTerm * g1;
    const float newA2 = (a - bA) * g1;

    const float bB = twoRate * ((kDampingB / g) / wa);
    const float g2 = 1.0f / (a + bB);
    const float newB1 = cTerm * g2;
    const float newB2 = (a - bB) * g2;

    // Once the output has been past its bound, the direct form's ratchet is taken out of every
    // cutoff drop. With gain 1 at 0 Hz each section's denominator there is 4 times its gain.
    if (limited) {
        carryRinging(s1a, s2a, a1, a2, newA1, newA2,
                     filter_common::ringingVelocityScale(4.0f * gainA, 4.0f * g1));
        carryRinging(s1b, s2b, b1, b2, newB1, newB2,
                     filter_common::ringingVelocityScale(4.0f * gainB, 4.0f * g2));
    }
    a1 = newA1;
    a2 = newA2;
    b1 = newB1;
    b2 = newB2;
    gainA = g1;
    gainB = g2;
}

void CFilterBw24db::reset() {
    s1a = s2a = s1b = s2b = 0.0f;
    limited = false;
}
