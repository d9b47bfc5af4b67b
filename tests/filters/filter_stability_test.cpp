// Every unit stays finite for any in-range input at any setting, recovers from a poisoned state at
// its next coefficient update, and turns non-finite settings into defined coefficients.
#include "tools/filter_plot/filter_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int kUpdateInterval = 129; // the engine refreshes coefficients once every 129 samples

struct TypeMode {
    int type;
    int mode;
};

constexpr TypeMode kEveryTypeAndMode[] = {
    {kFilterDirty, 0},  {kFilterDirty, 1},  {kFilterDirty, 2},  {kFilterDirty, 3},
    {kFilterMoog, 0},   {kFilterMoog2, 0},  {kFilterMoog2, 1},  {kFilterMoog2, 2},
    {kFilterMoog2, 3},  {kFilterCh12db, 0}, {kFilterCh12db, 1}, {kFilterCh12db, 2},
    {kFilterCh12db, 3}, {kFilterX0x, 0},    {kFilter8580, 0},   {kFilter8580, 1},
    {kFilter8580, 2},   {kFilter8580, 3},   {kFilterBw24db, 0},
};

// Seeded generator for reproducible noise in -1..1.
class CNoise {
public:
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }

private:
    uint32_t state = 12345u;
};

// Full-scale test inputs within the mixer's +-2: squares of a few periods and noise.
float testSignal(int signal, int i, CNoise& noise) {
    constexpr int kHalfPeriods[] = {1, 8, 64};
    if (signal < 3) {
        return (i / kHalfPeriods[signal]) % 2 == 0 ? 2.0f : -2.0f;
    }
    return 2.0f * noise.next();
}

// Runs a freshly reset unit, refreshing its coefficients once per update interval as the engine
// does, and returns the index of the first non-finite output, or -1.
template <typename Update, typename Input>
int firstNonFiniteSample(CFilterSet& filters, const TypeMode& tm, int samples, Update update,
                         Input input) {
    filters.reset(tm.type);
    filters.setMode(tm.type, tm.mode);
    for (int i = 0; i < samples; ++i) {
        if (i % kUpdateInterval == 0) {
            update();
        }
        if (!std::isfinite(filters.process(tm.type, input(i)))) {
            return i;
        }
    }
    return -1;
}

class FilterStabilityTest : public ::testing::TestWithParam<float> {};

TEST_P(FilterStabilityTest, NoNonFiniteSampleForAnySettingAndInputWithinTwo) {
    const float sampleRate = GetParam();
    const float nyquist = sampleRate * 0.5f;
    const float cutoffs[] = {-100.0f,        0.0f,    50.0f,    1000.0f,
                             nyquist * 0.5f, nyquist, 20000.0f, 2.0f * sampleRate};
    const float resonances[] = {-1.0f, 0.0f, 0.5f, 0.95f, 1.0f, 2.0f};
    const float params[] = {-1.0f, 0.0f, 1.0f, 5.0f};
    constexpr int kSamples = 3000;

    CFilterSet filters(sampleRate);
    for (const TypeMode& tm : kEveryTypeAndMode) {
        const int paramCount = tm.type == kFilterX0x ? 4 : 1;
        for (float cutoff : cutoffs) {
            for (float resonance : resonances) {
                for (int pi = 0; pi < paramCount; ++pi) {
                    for (int signal = 0; signal < 4; ++signal) {
                        CNoise noise;
                        const int firstBad = firstNonFiniteSample(
                            filters, tm, kSamples,
                            [&] { filters.setCutoff(tm.type, cutoff, resonance, params[pi]); },
                            [&](int i) { return testSignal(signal, i, noise); });
                        EXPECT_EQ(firstBad, -1)
                            << "type " << tm.type << " mode " << tm.mode << " cutoff " << cutoff
                            << " resonance " << resonance << " param " << params[pi] << " signal "
                            << signal;
                    }
                }
            }
        }
    }
}

// A cutoff modulated in jumps between extremes at every coefficient update, with noise input.
TEST_P(FilterStabilityTest, NoNonFiniteSampleWhileCutoffJumpsBetweenExtremes) {
    const float sampleRate = GetParam();
    const float nyquist = sampleRate * 0.5f;
    const float cutoffs[] = {0.0f, 30.0f, 500.0f, 5000.0f, nyquist * 0.9f};
    constexpr int kSamples = 20000;

    CFilterSet filters(sampleRate);
    for (const TypeMode& tm : kEveryTypeAndMode) {
        for (float resonance : {0.0f, 0.8f, 1.0f}) {
            CNoise noise;
            const int firstBad = firstNonFiniteSample(
                filters, tm, kSamples,
                [&] {
                    const int pick = static_cast<int>((noise.next() + 1.0f) * 2.49f);
                    filters.setCutoff(tm.type, cutoffs[pick], resonance, noise.next());
                },
                [&](int) { return 2.0f * noise.next(); });
            EXPECT_EQ(firstBad, -1)
                << "type " << tm.type << " mode " << tm.mode << " resonance " << resonance;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SampleRates, FilterStabilityTest,
                         ::testing::Values(22050.0f, 44100.0f, 48000.0f, 96000.0f));

TEST(FilterRecoveryTest, NonFiniteStateIsClearedAtTheNextCoefficientUpdate) {
    const float poisons[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (const TypeMode& tm : kEveryTypeAndMode) {
        for (float poison : poisons) {
            CFilterSet filters(44100.0f);
            CFilterSet fresh(44100.0f);
            for (CFilterSet* set : {&filters, &fresh}) {
                set->setMode(tm.type, tm.mode);
                set->setCutoff(tm.type, 1000.0f, 0.5f, 0.0f);
            }
            filters.process(tm.type, poison);
            filters.process(tm.type, 0.1f);

            // After the update the unit runs as if freshly reset, with the new coefficients.
            filters.setCutoff(tm.type, 1000.0f, 0.5f, 0.0f);
            for (int i = 0; i < 500; ++i) {
                const float in = i % 50 < 25 ? 0.5f : -0.5f;
                const float out = filters.process(tm.type, in);
                ASSERT_EQ(out, fresh.process(tm.type, in))
                    << "type " << tm.type << " mode " << tm.mode << " poison " << poison
                    << " sample " << i;
            }
        }
    }
}

TEST(FilterRecoveryTest, CoefficientUpdateKeepsAFiniteState) {
    for (const TypeMode& tm : kEveryTypeAndMode) {
        CFilterSet updated(44100.0f);
        CFilterSet untouched(44100.0f);
        for (CFilterSet* set : {&updated, &untouched}) {
            set->setMode(tm.type, tm.mode);
            set->setCutoff(tm.type, 2000.0f, 0.7f, 0.3f);
        }
        for (int i = 0; i < 600; ++i) {
            if (i % kUpdateInterval == 0) {
                updated.setCutoff(tm.type, 2000.0f, 0.7f, 0.3f);
            }
            const float in = i % 40 < 20 ? 0.8f : -0.8f;
            ASSERT_EQ(updated.process(tm.type, in), untouched.process(tm.type, in))
                << "type " << tm.type << " mode " << tm.mode << " sample " << i;
        }
    }
}

// NaN settings act as values below the clamps, infinite ones as values above them.
TEST(FilterRecoveryTest, NonFiniteSettingsGiveTheClampedCoefficients) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (int type = kFilterDirty; type <= kFilterBw24db; ++type) {
        CFilterSet filters(44100.0f);
        const auto response = [&](float cutoff, float resonance, float param) {
            return impulseResponse(filters, {type, 0, cutoff, resonance, param}, 256);
        };
        const std::vector<double> fromNaN = response(kNaN, kNaN, kNaN);
        EXPECT_EQ(fromNaN, response(-1.0f, -1.0f, -2.0f)) << "type " << type;
        EXPECT_EQ(response(kInf, kInf, kInf), response(1.0e9f, 2.0f, 2.0f)) << "type " << type;
        for (double v : fromNaN) {
            ASSERT_TRUE(std::isfinite(v)) << "type " << type;
        }
    }
}

} // namespace

// A cutoff that falls from the top of the range to a low value while a square plays (the first
// coefficient update of a note after the unit sat at its initial cutoff) must not release a
// transient far above the signal: with one gain in front of both sections the second section
// would amplify the first one's state by the ratio of the two cutoffs' gains, tens of thousands.
TEST(FilterBw24dbTest, CutoffDropDoesNotReleaseAHugeTransient) {
    SynthRate rate;
    CFilterBw24db filter(&rate);
    filter.setCutoff(rate.nyquist, 0.0f);
    float peak = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        if (i == 500) {
            filter.setCutoff(220.0f, 0.0f);
        }
        const float in = (i / 100) % 2 == 0 ? 1.0f : -1.0f;
        peak = std::max(peak, std::fabs(filter.process(in)));
    }
    EXPECT_LT(peak, 5.0f); // the square's overshoot and the jump's ringing: 3.6
}
