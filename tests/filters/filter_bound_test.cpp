// Every unit keeps its output finite and within +-16 for input within +-2, whatever the cutoff,
// resonance, mode and filter parameter do at the 129-sample coefficient updates.
#include "tools/filter_plot/filter_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr int kUpdateInterval = 129; // the engine refreshes coefficients once every 129 samples
constexpr float kBound = 16.0f;
constexpr int kTypesWithModes[] = {kFilterDirty, kFilterMoog2, kFilterCh12db, kFilter8580};

// Input within +-2: squares of random period, noise, or slow DC steps.
class CTestInput {
public:
    explicit CTestInput(std::mt19937& random) : random(random) { pick(); }

    void pick() {
        kind = static_cast<int>(uniform(random) * 3.0f);
        period = 2 + static_cast<int>(std::pow(uniform(random), 2.0f) * 2000.0f);
    }
    float at(int i) {
        switch (kind) {
        case 0:
            return (i / period) % 2 == 0 ? 2.0f : -2.0f;
        case 1:
            return 4.0f * uniform(random) - 2.0f;
        default:
            return (i / (period * 10)) % 2 == 0 ? 2.0f : -2.0f;
        }
    }

private:
    std::mt19937& random;
    std::uniform_real_distribution<float> uniform{0.0f, 1.0f};
    int kind = 0;
    int period = 2;
};

// The largest |output| of one unit over a run whose settings come from `settings` at every
// coefficient update; a non-finite output counts as infinite.
template <typename Settings>
float peakOutput(CFilterSet& filters, int type, int samples, Settings settings, CTestInput& input) {
    float peak = 0.0f;
    for (int i = 0; i < samples; ++i) {
        if (i % kUpdateInterval == 0) {
            settings(i / kUpdateInterval);
        }
        const float out = filters.process(type, input.at(i));
        if (!std::isfinite(out)) {
            return INFINITY;
        }
        peak = std::max(peak, std::fabs(out));
    }
    return peak;
}

class FilterBoundTest : public ::testing::TestWithParam<float> {};

TEST_P(FilterBoundTest, RandomJumpsOfEverySettingKeepEveryTypeWithinTheBound) {
    const float sampleRate = GetParam();
    constexpr int kTrials = 24;
    constexpr int kSamples = 12000;
    for (int type = kFilterDirty; type <= kFilterBw24db; ++type) {
        const bool hasModes =
            std::count(std::begin(kTypesWithModes), std::end(kTypesWithModes), type) > 0;
        std::mt19937 random(static_cast<unsigned>(type * 1000 + sampleRate));
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        for (int trial = 0; trial < kTrials; ++trial) {
            CFilterSet filters(sampleRate);
            CTestInput input(random);
            float resonance = trial % 3 == 0 ? 1.0f : uniform(random);
            const auto settings = [&](int) {
                const float pick = uniform(random);
                // Log-uniform over 10 Hz..20 kHz, or one of the extremes.
                const float cutoff = pick < 0.7f    ? 10.0f * std::pow(2000.0f, uniform(random))
                                     : pick < 0.85f ? 0.0f
                                                    : sampleRate * 0.5f;
                if (uniform(random) < 0.2f) {
                    resonance = uniform(random);
                }
                if (hasModes && uniform(random) < 0.1f) {
                    filters.setMode(type, static_cast<int>(uniform(random) * 4.0f));
                }
                filters.setCutoff(type, cutoff, resonance, 2.0f * uniform(random) - 1.0f);
                if (uniform(random) < 0.05f) {
                    input.pick();
                }
            };
            const float peak = peakOutput(filters, type, kSamples, settings, input);
            ASSERT_LE(peak, kBound) << "type " << type << " trial " << trial;
        }
    }
}

// Cutoff controller moves every few milliseconds: the filter sees a new random cutoff at every
// update, at a resonance of 0.5.
TEST_P(FilterBoundTest, Bw24dbStaysBoundedWhileController75MovesEveryFewMilliseconds) {
    const float sampleRate = GetParam();
    std::mt19937 random(75);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial) {
        CFilterSet filters(sampleRate);
        CTestInput input(random);
        const float peak = peakOutput(
            filters, kFilterBw24db, 40000,
            [&](int) { filters.setCutoff(kFilterBw24db, 20000.0f * uniform(random), 0.5f); },
            input);
        ASSERT_LE(peak, kBound) << "trial " << trial;
    }
}

// An LFO of 48 Hz sweeping the cutoff over five octaves, sampled at the updates.
TEST_P(FilterBoundTest, Bw24dbStaysBoundedUnderA48HzLfoOnTheCutoff) {
    const float sampleRate = GetParam();
    std::mt19937 random(48);
    for (float resonance : {0.3f, 0.5f, 0.8f, 1.0f}) {
        for (float centre : {200.0f, 1000.0f, 5000.0f}) {
            CFilterSet filters(sampleRate);
            CTestInput input(random);
            const auto lfo = [&](int update) {
                const double t = update * kUpdateInterval / static_cast<double>(sampleRate);
                const double octaves = 2.5 * std::sin(2.0 * 3.14159265358979 * 48.0 * t);
                filters.setCutoff(kFilterBw24db, centre * static_cast<float>(std::exp2(octaves)),
                                  resonance);
            };
            const float peak = peakOutput(filters, kFilterBw24db, 40000, lfo, input);
            ASSERT_LE(peak, kBound) << "resonance " << resonance << " centre " << centre;
        }
    }
}

// The cutoff jumps between two values a decade or more apart at every update.
TEST_P(FilterBoundTest, Bw24dbStaysBoundedWhenTheCutoffJumpsByDecades) {
    const float sampleRate = GetParam();
    struct Jump {
        float low;
        float high;
    };
    constexpr Jump kJumps[] = {{20.0f, 200.0f}, {100.0f, 10000.0f}, {30.0f, 20000.0f}};
    std::mt19937 random(10);
    for (const Jump& jump : kJumps) {
        for (float resonance : {0.0f, 0.5f, 1.0f}) {
            CFilterSet filters(sampleRate);
            CTestInput input(random);
            const float peak = peakOutput(
                filters, kFilterBw24db, 40000,
                [&](int update) {
                    filters.setCutoff(kFilterBw24db, update % 2 == 0 ? jump.high : jump.low,
                                      resonance);
                },
                input);
            ASSERT_LE(peak, kBound)
                << jump.low << ".." << jump.high << " Hz, resonance " << resonance;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SampleRates, FilterBoundTest,
                         ::testing::Values(22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f));

// A resonant Bw24db driven at its cutoff goes far past the bound; the output is held there and
// the unit plays on normally once the drive stops.
TEST(FilterBoundRecoveryTest, Bw24dbDrivenPastTheBoundReturnsToItsNormalResponse) {
    CFilterSet filters(44100.0f);
    CFilterSet fresh(44100.0f);
    float peak = 0.0f;
    for (int i = 0; i < 44100; ++i) {
        if (i % kUpdateInterval == 0) {
            filters.setCutoff(kFilterBw24db, 441.0f, 1.0f);
        }
        const float in = (i / 50) % 2 == 0 ? 2.0f : -2.0f; // a square at the cutoff
        peak = std::max(peak, std::fabs(filters.process(kFilterBw24db, in)));
    }
    EXPECT_EQ(peak, kBound);
    // After a reset the unit is again the plain filter.
    filters.reset(kFilterBw24db);
    filters.setCutoff(kFilterBw24db, 1000.0f, 0.0f);
    fresh.setCutoff(kFilterBw24db, 1000.0f, 0.0f);
    for (int i = 0; i < 2000; ++i) {
        const float in = (i / 30) % 2 == 0 ? 1.0f : -1.0f;
        ASSERT_EQ(filters.process(kFilterBw24db, in), fresh.process(kFilterBw24db, in)) << i;
    }
}

} // namespace
