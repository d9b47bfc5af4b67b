// The four-lane rounding gives, lane by lane, what the one-value rounding gives: the modulation
// of a run takes its pitch and pulse-width steps four samples at a time.
#include "units/float_convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(RoundToInt32, FourLanesGiveTheOneValueResults) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float values[] = {
        0.0f,
        -0.0f,
        0.5f,
        1.5f,
        2.5f,
        -0.5f,
        -1.5f,
        0.49999997f,
        -2.5000002f,
        123456.7f,
        2147483520.0f,
        2147483648.0f,
        -2147483648.0f,
        -2147483904.0f,
        1e30f,
        -1e30f,
        kInf,
        -kInf,
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        1e-45f,
        8388609.0f,
        -16777217.0f,
        65535.5f,
    };
    constexpr int kCount = sizeof values / sizeof values[0];
    static_assert(kCount % 4 == 0);
    for (int k = 0; k < kCount; k += 4) {
        int32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), roundToInt32(_mm_loadu_ps(values + k)));
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(lanes[lane], roundToInt32(values[k + lane])) << values[k + lane];
    }
}

} // namespace
