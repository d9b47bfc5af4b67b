// Float-to-integer conversions that are defined for every input: values beyond the int32 range
// saturate and NaN gives 0, so no value from outside can trigger undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>

#include <emmintrin.h>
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

// roundToInt32 in each of four lanes: the conversion gives INT32_MIN for NaN and anything out of
// range, so only NaN (0) and the top of the range (INT32_MAX) need their own results.
inline __m128i roundToInt32(__m128 value) {
    const __m128i rounded = _mm_cvtps_epi32(value);
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(value, _mm_set1_ps(2147483520.0f)));
    const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(value, value));
    const __m128i bounded = _mm_or_si128(_mm_andnot_si128(high, rounded),
                                         _mm_and_si128(high, _mm_set1_epi32(INT32_MAX)));
    return _mm_andnot_si128(nan, bounded);
}
