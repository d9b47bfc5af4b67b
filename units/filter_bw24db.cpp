#include "units/filter_bw24db.h"

#include "units/filter_common.h"

namespace {
// Cutoff limits as fractions of the rate: they hold tan's argument within 0.0005 pi..0.48 pi.
constexpr float kMinCutoffRatio = 0.0005f;
constexpr float kMaxCutoffRatio = 0.48f;
// Analog damping of the two sections of a fourth-order Butterworth: 2 cos(3 pi/8), 2 cos(pi/8).
constexpr float kDampingA = 0.765367f;
constexpr float kDampingB = 1.847759f;
constexpr float kResonanceDivisor = 40.0f; // resonance 1 divides both dampings by 41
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
}

void CFilterBw24db::setCutoff(float cutoff, float resonance) {
    if (!filter_common::allFinite(s1a, s2a, s1b, s2b)) {
        reset();
    }
    const float c = clampToRange(cutoff, minCutoff, maxCutoff);
    const float r = clampToRange(resonance, 0.0f, 1.0f);
    // Prewarped analog frequency 2 rate tan(pi c / rate).
    const float wa = filter_common::roundedTan(piOverRate * c) * twoRate;
    const float g = kResonanceDivisor * r + 1.0f;
    const float i2 = 1.0f / (wa * wa);
    const float a = fourRateSquared * i2 + 1.0f;
    const float cTerm = 2.0f - eightRateSquared * i2;

    const float bA = twoRate * ((kDampingA / g) / wa);
    const float g1 = 1.0f / (a + bA);
    a1 = cTerm * g1;
    a2 = (a - bA) * g1;

    const float bB = twoRate * ((kDampingB / g) / wa);
    const float g2 = 1.0f / (a + bB);
    b1 = cTerm * g2;
    b2 = (a - bB) * g2;

    gainA = g1;
    gainB = g2;
}

void CFilterBw24db::reset() {
    s1a = s2a = s1b = s2b = 0.0f;
}
