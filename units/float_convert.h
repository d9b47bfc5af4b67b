// Float-to-integer conversions that are defined for every input: values beyond the int32 range
// saturate and NaN gives 0, so no value from outside can trigger undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>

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

// Adds 0.5 (the sum rounded to float), then truncates toward zero.
inline int32_t saturatingAddHalfTrunc(float value) {
    const float shifted = value + 0.5f;
    return saturatingTrunc(shifted);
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
