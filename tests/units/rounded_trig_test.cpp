// The series-based sine, cosine, tangent and exponential give, for every argument, the float the
// library's double-precision function rounds to: the filters' coefficients must not depend on
// which of the two answered.
#include "units/rounded_trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct RoundedFunction {
    const char* name;
    float (*rounded)(float);
    double (*library)(double);
    float seriesLow; // the range the series serves; the sweep goes beyond it on both sides
    float seriesHigh;
};

float sine(float x) {
    return sineRounded(x);
}
float cosine(float x) {
    return cosineRounded(x);
}
float tangent(float x) {
    return tangentRounded(x);
}
float exponential(float x) {
    return expRounded(x);
}

const RoundedFunction kFunctions[] = {
    {"sin", sine, std::sin, -2.0f, 8.3f},
    {"cos", cosine, std::cos, -2.0f, 8.3f},
    {"tan", tangent, std::tan, -1.52f, 1.52f},
    {"exp", exponential, std::exp, -80.0f, 80.0f},
};

// Every argument's magnitude class: every 4099th float from 0 up to 4 times the range's end, both
// signs, a linear sweep over the range, the range's ends and their neighbours, and the
// non-finite values.
std::vector<float> arguments(const RoundedFunction& f) {
    std::vector<float> values;
    const float top = 4.0f * std::fmax(std::fabs(f.seriesLow), std::fabs(f.seriesHigh));
    for (uint32_t bits = 0; std::bit_cast<float>(bits) <= top; bits += 4099) {
        values.push_back(std::bit_cast<float>(bits));
        values.push_back(-std::bit_cast<float>(bits));
    }
    constexpr int kLinearSteps = 400000;
    for (int i = 0; i <= kLinearSteps; ++i)
        values.push_back(f.seriesLow + (f.seriesHigh - f.seriesLow) * i / kLinearSteps);
    for (float end : {f.seriesLow, f.seriesHigh}) {
        values.push_back(end);
        values.push_back(std::nextafter(end, 0.0f));
        values.push_back(std::nextafter(end, 2.0f * end));
    }
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (float special : {kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f})
        values.push_back(special);
    return values;
}

TEST(RoundedTrig, SeriesGiveTheLibrarysRoundedValueForEveryArgument) {
    for (const RoundedFunction& f : kFunctions) {
        int mismatches = 0;
        for (float x : arguments(f)) {
            const float expected = static_cast<float>(f.library(static_cast<double>(x)));
            const float got = f.rounded(x);
            const bool same = std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(expected) ||
                              (std::isnan(got) && std::isnan(expected));
            if (!same && mismatches++ < 5)
                ADD_FAILURE() << f.name << "(" << x << "): " << got << ", library " << expected;
        }
        EXPECT_EQ(mismatches, 0) << f.name;
    }
}

} // namespace
