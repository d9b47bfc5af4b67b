// Float-to-integer conversions that are defined for every input: values beyond the int32 range
// saturate and NaN gives 0, so no value from outside can trigger undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>

#include <xmmintrin.h>

// Truncates toward zero.
inline int32_t saturatingTrunc(float value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f) // 2^31, the first float above the int32 range
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Rounds to the nearest integer, ties to even.
inline int32_t saturatingRoundEven(float value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // Done by hand so the result does not depend on the floating-point rounding mode.
    const double lower = std::floor(static_cast<double>(value));
    const double excess = static_cast<double>(value) - lower;
    int64_t result = static_cast<int64_t>(lower);
    if (excess > 0.5 || (excess == 0.5 && (result & 1) != 0))
        result += 1;
    return result > INT32_MAX ? INT32_MAX : static_cast<int32_t>(result);
}

// Truncates a double toward zero (conversions formed in double precision).
inline int32_t truncToInt32(double value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Rounds to the nearest integer, ties to even, with the SSE conversion: one instruction, exact
// under the round-to-nearest mode the render loop sets.
inline int32_t roundToInt32(float value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f) // the largest float below 2^31
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return _mm_cvtss_si32(_mm_set_ss(value));
}
