// Small helpers shared by the filter units: the input clamp (NaN gives the lower bound), the
// finiteness check that lets a unit recover from a state gone to NaN or infinity, and the
// guards that keep every unit's output within +-kOutputLimit for input within the mixer's +-2.
#pragma once

#include "units/clamp.h"
#include "units/rounded_trig.h"

#include <cmath>
#include <cstring>

namespace filter_common {

// The inputs a unit's coefficients were last derived from, to the bit (0 and -0 differ), so
// that an update with the same inputs keeps them: a held note's every update. Clear means none
// yet, or the coefficients are gone (a reset, a rate change).
template <int kCount> class CDerivedFrom {
public:
    // True when inputs are those of the last derivation; else notes them as the next one's.
    bool same(const float (&inputs)[kCount]) {
        const bool equal = matches(inputs);
        std::memcpy(last, inputs, sizeof last);
        valid = true;
        return equal;
    }
    // True when inputs are those of the last derivation, noting nothing.
    bool matches(const float (&inputs)[kCount]) const {
        return valid && std::memcmp(inputs, last, sizeof last) == 0;
    }
    void clear() { valid = false; }

private:
    float last[kCount] = {};
    bool valid = false;
};

// True when every value is finite (no NaN, no infinity).
template <typename... T> inline bool allFinite(T... values) {
    return (std::isfinite(values) && ...);
}

// Library math in double, rounded to float: the same float from every platform's math library,
// where the single-precision functions differ in their last bits. On Windows most arguments take
// a series with the same result instead (see rounded_trig.h): the C runtime's functions there
// (x87 code) take 2 to 4 times as long; elsewhere the library is the faster.
#if defined(_WIN32)
inline float roundedExp(float x) {
    return expRounded(x);
}
inline float roundedSin(float x) {
    return sineRounded(x);
}
inline float roundedCos(float x) {
    return cosineRounded(x);
}
inline float roundedTan(float x) {
    return tangentRounded(x);
}
#else
inline float roundedExp(float x) {
    return static_cast<float>(std::exp(static_cast<double>(x)));
}
inline float roundedSin(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float roundedCos(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
inline float roundedTan(float x) {
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
#endif

// Cubic soft clipper y - y^3/6. The cubic peaks at |y| = sqrt(2) and falls away beyond it, which
// would let a feedback loop run off to infinity, so the input is held to +-sqrt(2) first: the
// output saturates at +-0.9428 and is unchanged for every input inside that range.
inline float cubicClip(float y) {
    constexpr float kPeak = 1.41421356f; // sqrt(2), where the cubic's slope reaches 0
    if (y > kPeak) {
        y = kPeak;
    } else if (y < -kPeak) {
        y = -kPeak;
    }
    return y - y * y * y * 0.1666667f;
}

// Output bound of every unit for input within +-2. Resonant units amplify far beyond it near
// their cutoff (Bw24db about 1200 times at full resonance), and a moving cutoff can pump their
// state further. So each unit checks its output: past the bound it returns the bound and shrinks
// its state by the same ratio (limitOutput), so the state can never run off, whatever the
// modulation does. A unit that stays within the bound is not touched.
constexpr float kOutputLimit = 16.0f;

// False for an output past the bound and for NaN.
inline bool withinOutputLimit(float out) {
    return std::fabs(out) <= kOutputLimit;
}

// For an output past the bound: scales the state by kOutputLimit / |out| and returns the bound
// with the output's sign. A non-finite output (a poisoned state, which the next coefficient
// update clears) leaves the state alone and gives 0 for NaN.
template <typename... T> inline float limitOutput(float out, T&... state) {
    const float scale = std::isfinite(out) ? kOutputLimit / std::fabs(out) : 1.0f;
    ((state = state * scale), ...);
    return std::isnan(out) ? 0.0f : std::copysign(kOutputLimit, out);
}

// A resonant section's state holds a level and a velocity. For a given ringing amplitude the
// velocity grows with the ringing frequency, whose square is the denominator's value at 0 Hz,
// 1 + a1 + a2 (a section with gain 1 at 0 Hz has it in its input gain). Coefficients for a lower
// frequency read the held velocity as a ringing larger by the ratio of the frequencies: each
// cutoff drop by a decade makes it ten times larger, rises do not take it back, and at high
// resonance it outlasts the 129 samples to the next update, so a cutoff that keeps moving
// ratchets the state up to overflow. This factor scales the velocity on a drop so that the
// ringing keeps its energy (1 when the frequency does not fall).
inline double ringingVelocityScale(float oldDenominatorAtDc, float newDenominatorAtDc) {
    if (!(newDenominatorAtDc > 0.0f && newDenominatorAtDc < oldDenominatorAtDc)) {
        return 1.0;
    }
    return std::sqrt(static_cast<double>(newDenominatorAtDc) / oldDenominatorAtDc);
}

// The same for a two-pole section whose state is its last two outputs y1, y2: the level y1
// stays, the velocity y1 - y2 is scaled.
inline void holdRinging(float y1, float& y2, float oldDenominatorAtDc, float newDenominatorAtDc) {
    const double scale = ringingVelocityScale(oldDenominatorAtDc, newDenominatorAtDc);
    if (scale < 1.0) {
        y2 = static_cast<float>(y1 - (static_cast<double>(y1) - y2) * scale);
    }
}

} // namespace filter_common
