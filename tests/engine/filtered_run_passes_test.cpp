// The mixer and output passes around a filter: every lane width gives the one-sample steps'
// bits, for runs shorter than a group, whole groups and runs that end with an overlapping group.
#include "engine/filterless_output.h"
#include "units/vector_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Checks the vector mixer and output passes against plain scalar arithmetic, bit for bit. The
// first test works out each sample's mix, left and right in a loop, then runs
// mixFilteredRunInLanes and hands its result straight to writeFilteredRunInLanes, at 4 and 8 lanes
// where the CPU has them. The second compares the output stages with themselves, once with a full
// envelope array and once with a held one. Comparing bits tells -0 from 0 and lets equal NaNs
// match, which == on floats does not.
uint32_t bitsOf(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The comparisons are written so that NaN has a fixed result: it fails x > -kMixClamp and comes
// out as -kMixClamp.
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
        // Unsigned arithmetic wraps by definition, so a seed gives the same values on every
        // platform.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly; scaled by 6 / 2^24 they run from 0 to just under 6,
        // then move down by 3.
        x = static_cast<float>(seed >> 8) * (6.0f / 16777216.0f) - 3.0f;
    }
    return out;
}

struct PassCase {
    int length;
    // Ring-modulates oscillators 0 and 2; oscillator 1 stays plain, so both kinds meet in one run.
    bool ring;
    // True overwrites the host's buffers, false adds to what they hold.
    bool replacing;
};

class FilteredRunPasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(FilteredRunPasses, EveryWidthGivesTheOneSampleSteps) {
    const PassCase c = GetParam();
    const int n = c.length;
    const std::vector<float> osc[3] = {sequence(n, 1), sequence(n, 2), sequence(n, 3)};
    std::vector<float> envelope = sequence(n, 4);
    // Folds -3 .. 3 into the envelope's range of 0 to 1.
    for (float& e : envelope)
        e = std::fabs(e) / 3.0f;
    const bool ring[3] = {c.ring, false, c.ring};
    const float oscVolume[3] = {0.7f, 1.3f, 0.45f};
    // The run points into osc and envelope, which must outlive it.
    const FilterlessRun run = {{osc[0].data(), osc[1].data(), osc[2].data()},
                               ring,
                               oscVolume,
                               envelope.data(),
                               0.8f,
                               0.3f};
    std::vector<float> host = sequence(n, 5);
    // When adding, this sample's sum is NaN and must be written as 0. When replacing, the host's
    // value must not be read at all, so the voice comes through.
    host[n / 2] = std::nanf("");

    // The steps sample by sample; the filter between them is left out.
    std::vector<float> mix(n), left(n), right(n);
    for (int k = 0; k < n; ++k) {
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j) {
            float x = osc[j][k];
            // The partner is the next oscillator's raw sample, before its volume and clamp;
            // oscillator 2 wraps round to oscillator 0.
            if (ring[j])
                x = x * osc[(j + 1) % 3][k];
            // Each oscillator is clamped before it is added, not the sum. The order of the
            // additions matters too, since float addition in another order can change the last
            // bits.
            sum = sum + clamped(x * oscVolume[j]);
        }
        mix[k] = sum * kMixScale;
        // The brackets are part of the result: multiplying by the envelope first and the volume
        // second could round differently.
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
        // The outputs start as copies of the host's samples, because the adding mode reads them.
        std::vector<float> laneMix(n), laneLeft(host), laneRight(host);
        mixFilteredRunInLanes(lanes, run, laneMix.data(), n);
        writeFilteredRunInLanes(lanes, run, laneMix.data(), laneLeft.data(), laneRight.data(), n,
                                c.replacing);
        for (int k = 0; k < n; ++k) {
            // The mix is checked first because the output pass reads it, so an error there is
            // reported at its source.
            ASSERT_EQ(bitsOf(laneMix[k]), bitsOf(mix[k])) << "mix at " << k;
            ASSERT_EQ(bitsOf(laneLeft[k]), bitsOf(left[k])) << "left at " << k;
            ASSERT_EQ(bitsOf(laneRight[k]), bitsOf(right[k])) << "right at " << k;
        }
    }
}

// Lengths 1 and 3 are shorter than a 4-lane group, 7 is shorter than an 8-lane one and 8 fills it.
// 9, 17 and 129 leave one sample over: with 8 lanes, a last group for 9 samples covers 1 to 8
// again. The adding cases among them fail if an overlapped sample gets the voice twice.
INSTANTIATE_TEST_SUITE_P(RunLengths, FilteredRunPasses,
                         ::testing::Values(PassCase{1, false, true}, PassCase{3, true, false},
                                           PassCase{7, false, false}, PassCase{8, true, true},
                                           PassCase{9, false, false}, PassCase{17, true, false},
                                           PassCase{129, false, true}, PassCase{129, true, false}));

// A held envelope's array holds its first lanes only (NaN past them here): both output stages
// read no other sample, and give what the whole array of that value gives.
TEST(FilteredRunPasses, HeldEnvelopeReadsOnlyItsFirstLanes) {
    // The widest lane count tested below, so the first group at either width finds real values.
    constexpr int kHeldLanes = 8;
    for (const int n : {1, 5, 8, 12, 129, 512}) {
        const std::vector<float> osc[3] = {sequence(n, 6), sequence(n, 7), sequence(n, 8)};
        std::vector<float> full(n, 0.625f);
        std::vector<float> held(n, std::nanf(""));
        // The min keeps the fill inside the array for runs of 1 and 5 samples.
        std::fill(held.begin(), held.begin() + std::min(n, kHeldLanes), 0.625f);
        const bool ring[3] = {false, true, false};
        const float oscVolume[3] = {0.9f, 0.6f, 1.1f};
        const FilterlessRun whole = {{osc[0].data(), osc[1].data(), osc[2].data()},
                                     ring,
                                     oscVolume,
                                     full.data(),
                                     0.8f,
                                     0.3f};
        // Differs from the full run only in the envelope array and the flag, so a mismatch can
        // come from nothing else.
        FilterlessRun first = whole;
        first.envelope = held.data();
        first.envelopeHeld = true;
        // Any input will do as the mix here, since only the output stages are compared.
        const std::vector<float> mix = sequence(n, 9);
        for (const int lanes : {4, 8}) {
            if (!cpuRunsLanes(lanes))
                continue;
            for (const bool replacing : {true, false}) {
                SCOPED_TRACE(testing::Message() << n << " samples, " << lanes << " lanes");
                std::vector<float> want[2] = {sequence(n, 10), sequence(n, 11)};
                // Copied from want before either call, so that both runs add to the same host
                // samples.
                std::vector<float> got[2] = {want[0], want[1]};
                writeFilterlessRunInLanes(lanes, whole, want[0].data(), want[1].data(), n,
                                          replacing);
                writeFilterlessRunInLanes(lanes, first, got[0].data(), got[1].data(), n, replacing);
                std::vector<float> wantFiltered[2] = {sequence(n, 12), sequence(n, 13)};
                std::vector<float> gotFiltered[2] = {wantFiltered[0], wantFiltered[1]};
                writeFilteredRunInLanes(lanes, whole, mix.data(), wantFiltered[0].data(),
                                        wantFiltered[1].data(), n, replacing);
                writeFilteredRunInLanes(lanes, first, mix.data(), gotFiltered[0].data(),
                                        gotFiltered[1].data(), n, replacing);
                for (int k = 0; k < n; ++k)
                    for (int c = 0; c < 2; ++c) {
                        ASSERT_EQ(bitsOf(got[c][k]), bitsOf(want[c][k])) << k;
                        ASSERT_EQ(bitsOf(gotFiltered[c][k]), bitsOf(wantFiltered[c][k])) << k;
                    }
            }
        }
    }
}

} // namespace
