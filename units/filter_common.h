// Small helpers shared by the filter units: the input clamp (NaN gives the lower bound), and the
// finiteness check that lets a unit recover from a state gone to NaN or infinity.
#pragma once

#include "units/clamp.h"

#include <cmath>

namespace filter_common {

// True when every value is finite (no NaN, no infinity).
template <typename... T> inline bool allFinite(T... values) {
    return (std::isfinite(values) && ...);
}

// Library math in double, rounded to float: the same float from every platform's math library,
// where the single-precision functions differ in their last bits.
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

} // namespace filter_common
