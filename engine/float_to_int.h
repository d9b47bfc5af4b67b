// Float-to-integer conversions the engine needs, defined for every input: values beyond the
// int32 range saturate and NaN gives 0.
#pragma once

#include <cstdint>

#include <xmmintrin.h>

// Truncates toward zero.
inline int32_t truncToInt32(double value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Rounds to the nearest integer, ties to even (the SSE conversion under the render loop's
// round-to-nearest mode).
inline int32_t roundToInt32(float value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f) // the largest float below 2^31
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return _mm_cvtss_si32(_mm_set_ss(value));
}
