// The mixer and output passes around a filter: every lane width gives the one-sample steps'
// bits, for runs shorter than a group, whole groups and runs that end with an overlapping group.
#include "engine/filterless_output.h"
#include "units/vector_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint32_t bitsOf(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

float clamped(float x) {
    const float lo = x > -kMixClamp ? x : -kMixClamp;
    return lo < kMixClamp ? lo : kMixClamp;
}

float finiteOrZero(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

// Values in -3 .. 3 (past the mixer's bound) from a fixed sequence.
std::vector<float> sequence(int n, uint32_t seed) {
    std::vector<float> out(n);
    for (float& x : out) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) * (6.0f / 16777216.0f) - 3.0f;
    }
    return out;
}

struct PassCase {
    int length;
    bool ring;
    bool replacing;
};

class FilteredRunPasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(FilteredRunPasses, EveryWidthGivesTheOneSampleSteps) {
    const PassCase c = GetParam();
    const int n = c.length;
    const std::vector<float> osc[3] = {sequence(n, 1), sequence(n, 2), sequence(n, 3)};
    std::vector<float> envelope = sequence(n, 4);
    for (float& e : envelope)
        e = std::fabs(e) / 3.0f;
    const bool ring[3] = {c.ring, false, c.ring};
    const float oscVolume[3] = {0.7f, 1.3f, 0.45f};
    const FilterlessRun run = {{osc[0].data(), osc[1].data(), osc[2].data()},
                               ring,
                               oscVolume,
                               envelope.data(),
                               0.8f,
                               0.3f};
    std::vector<float> host = sequence(n, 5);
    host[n / 2] = std::nanf("");

    // The steps sample by sample; the filter between them is left out.
    std::vector<float> mix(n), left(n), right(n);
    for (int k = 0; k < n; ++k) {
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j) {
            float x = osc[j][k];
            if (ring[j])
                x = x * osc[(j + 1) % 3][k];
            sum = sum + clamped(x * oscVolume[j]);
        }
        mix[k] = sum * kMixScale;
        const float voice = mix[k] * (envelope[k] * run.volume);
        const float outLeft = (1.0f - run.panning) * voice;
        const float outRight = run.panning * voice;
        left[k] = finiteOrZero(c.replacing ? outLeft : host[k] + outLeft);
        right[k] = finiteOrZero(c.replacing ? outRight : host[k] + outRight);
    }

    for (const int lanes : {4, 8}) {
        if (!cpuRunsLanes(lanes))
            continue;
        SCOPED_TRACE(lanes);
        std::vector<float> laneMix(n), laneLeft(host), laneRight(host);
        mixFilteredRunInLanes(lanes, run, laneMix.data(), n);
        writeFilteredRunInLanes(lanes, run, laneMix.data(), laneLeft.data(), laneRight.data(), n,
                                c.replacing);
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(bitsOf(laneMix[k]), bitsOf(mix[k])) << "mix at " << k;
            ASSERT_EQ(bitsOf(laneLeft[k]), bitsOf(left[k])) << "left at " << k;
            ASSERT_EQ(bitsOf(laneRight[k]), bitsOf(right[k])) << "right at " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RunLengths, FilteredRunPasses,
                         ::testing::Values(PassCase{1, false, true}, PassCase{3, true, false},
                                           PassCase{7, false, false}, PassCase{8, true, true},
                                           PassCase{9, false, false}, PassCase{17, true, false},
                                           PassCase{129, false, true}, PassCase{129, true, false}));

} // namespace
