// Responses measured from the units themselves: gain at 0 Hz, the shape of every mode, the
// Butterworth corner and the 8580's time base.
#include "tools/filter_plot/filter_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRate = 44100.0f;
constexpr int kResponseLength = 32768;

// Output of a unit after a long constant input, relative to that input.
float settledGain(CFilterSet& filters, const FilterSetting& setting) {
    constexpr float kInput = 0.01f; // small, so the Moog clippers stay linear
    filters.reset(setting.type);
    filters.setMode(setting.type, setting.mode);
    filters.setCutoff(setting.type, setting.cutoff, setting.resonance, setting.param);
    float out = 0.0f;
    for (int i = 0; i < 40000; ++i) {
        out = filters.process(setting.type, kInput);
    }
    return out / kInput;
}

TEST(FilterResponseTest, ConstantInputSettlesAtTheExpectedGain) {
    struct Case {
        FilterSetting setting;
        float expectedGain;
    };
    const Case cases[] = {
        {{kFilterDirty, 0, 1000.0f, 0.0f, 0.0f}, 1.0f},
        {{kFilterDirty, 0, 1000.0f, 0.9f, 0.0f}, 1.0f},
        {{kFilterMoog, 0, 1000.0f, 0.0f, 0.0f}, 1.0f},
        {{kFilterMoog2, 0, 1000.0f, 0.0f, 0.0f}, 1.0f},
        {{kFilterCh12db, 0, 1000.0f, 0.0f, 0.0f}, 1.0f},
        {{kFilterCh12db, 0, 1000.0f, 1.0f, 0.0f}, 0.05f}, // the input is scaled by damp
        {{kFilterX0x, 0, 1000.0f, 0.0f, 0.0f}, 1.0f},
        {{kFilterX0x, 0, 0.0f, 1.0f, -1.0f}, 1.0f},
        {{kFilterX0x, 0, 22050.0f, 1.0f, 1.0f}, 1.0f},
        {{kFilter8580, 0, 1000.0f, 0.5f, 0.0f}, -1.0f}, // the highpass subtracts the input
        {{kFilterBw24db, 0, 1000.0f, 0.0f, 0.0f}, 1.0f},
        {{kFilterBw24db, 0, 1000.0f, 0.5f, 0.0f}, 1.0f},
        {{kFilterBw24db, 0, 1000.0f, 1.0f, 0.0f}, 1.0f},
    };
    CFilterSet filters(kRate);
    for (const Case& c : cases) {
        EXPECT_NEAR(settledGain(filters, c.setting), c.expectedGain, 1e-3)
            << "type " << c.setting.type << " cutoff " << c.setting.cutoff << " resonance "
            << c.setting.resonance;
    }
}

// With resonance the Moog ladders settle at input / (1 + feedback): 4 poles of gain 1 each.
TEST(FilterResponseTest, MoogLaddersSettleAtInputOverOnePlusFeedback) {
    SynthRate rate = makeSynthRate(kRate);
    for (float resonance : {0.5f, 1.0f}) {
        CFilterMoog moog(&rate);
        CFilterMoog2 moog2(&rate);
        moog.setCutoff(1000.0f, resonance);
        moog2.setCutoff(1000.0f, resonance);
        float outMoog = 0.0f;
        float outMoog2 = 0.0f;
        for (int i = 0; i < 40000; ++i) {
            outMoog = moog.process(0.01f);
            outMoog2 = moog2.process(0.01f);
        }
        EXPECT_NEAR(outMoog / 0.01f, 1.0f / (1.0f + moog.getR()), 1e-3) << resonance;
        EXPECT_NEAR(outMoog2 / 0.01f, 1.0f / (1.0f + moog2.getQ()), 1e-3) << resonance;
    }
}

// Each mode does what its name says, judged from the measured magnitude response: lows against
// highs for Low and High, a peak above both ends for Band, a dip below both ends for Notch.
TEST(FilterResponseTest, EveryModeShapesTheSpectrumAsNamed) {
    constexpr double kLowEnd = 30.0;
    constexpr double kHighEnd = 15000.0;
    const int types[] = {kFilterDirty, kFilterMoog2, kFilterCh12db, kFilter8580};
    CFilterSet filters(kRate);
    for (int type : types) {
        for (int mode = 0; mode < 4; ++mode) {
            if (type == kFilterMoog2 && mode == 3) {
                continue; // its Notch is the input after feedback, covered below
            }
            const std::vector<double> h =
                impulseResponse(filters, {type, mode, 2000.0f, 0.5f, 0.0f}, kResponseLength);
            const double low = magnitudeAt(h, kLowEnd, kRate);
            const double high = magnitudeAt(h, kHighEnd, kRate);
            SCOPED_TRACE(::testing::Message() << "type " << type << " mode " << mode);
            switch (mode) {
            case 0:
                EXPECT_GT(low, 10.0 * high);
                break;
            case 2:
                EXPECT_GT(high, 10.0 * low);
                break;
            case 1: {
                const double peak = extremeFrequency(h, kRate, kLowEnd, kHighEnd, false);
                EXPECT_GT(magnitudeAt(h, peak, kRate), 3.0 * std::max(low, high));
                break;
            }
            default: {
                const double dip = extremeFrequency(h, kRate, 100.0, 10000.0, true);
                EXPECT_LT(magnitudeAt(h, dip, kRate), 0.25 * std::min(low, high));
                break;
            }
            }
        }
    }
}

TEST(FilterResponseTest, Moog2NotchWithoutResonancePassesTheInput) {
    SynthRate rate = makeSynthRate(kRate);
    CFilterMoog2 moog2(&rate);
    moog2.setMode(3);
    moog2.setCutoff(1000.0f, 0.0f);
    for (int i = 0; i < 1000; ++i) {
        const float in = std::sin(0.05f * static_cast<float>(i)) * 1.5f;
        ASSERT_NEAR(moog2.process(in), in, 1e-6f) << i;
    }
}

TEST(FilterResponseTest, Bw24dbIsThreeDecibelsDownAtItsCutoff) {
    for (float sampleRate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        CFilterSet filters(sampleRate);
        for (float cutoff : {100.0f, 1000.0f, 5000.0f, 10000.0f}) {
            const std::vector<double> h =
                impulseResponse(filters, {kFilterBw24db, 0, cutoff, 0.0f, 0.0f}, kResponseLength);
            SCOPED_TRACE(::testing::Message() << "rate " << sampleRate << " cutoff " << cutoff);
            EXPECT_NEAR(magnitudeAt(h, cutoff, sampleRate), std::sqrt(0.5), 1e-3);
            EXPECT_NEAR(magnitudeAt(h, 0.0, sampleRate), 1.0, 1e-3);
            // Fourth order: at half the cutoff the response is still flat within 0.03 dB.
            EXPECT_NEAR(magnitudeAt(h, 0.5 * cutoff, sampleRate), 1.0, 4e-3);
        }
    }
}

TEST(FilterResponseTest, Bw24dbCoefficientsFollowANewRate) {
    SynthRate rate = makeSynthRate(44100.0f);
    CFilterBw24db filter(&rate);
    rate.set(48000.0f);
    filter.setRate(48000.0f);
    filter.setCutoff(1000.0f, 0.0f);
    std::vector<double> h(kResponseLength);
    for (int i = 0; i < kResponseLength; ++i) {
        h[static_cast<size_t>(i)] = filter.process(i == 0 ? 1.0f : 0.0f);
    }
    EXPECT_NEAR(magnitudeAt(h, 1000.0, 48000.0), std::sqrt(0.5), 1e-3);
}

// The 8580's integrators step 5 us at a time, substeps times per sample, so its band peak sits
// at substeps * 5 us * rate times the set cutoff: 1.1025 at 44100 Hz, 0.96 at 48000 Hz.
TEST(FilterResponseTest, Filter8580EffectiveCutoffFollowsItsStepCount) {
    struct Case {
        float sampleRate;
        double scale;
    };
    const Case cases[] = {
        {44100.0f, 1.1025}, {48000.0f, 0.96}, {96000.0f, 0.96}, {22050.0f, 0.99225}};
    for (const Case& c : cases) {
        CFilterSet filters(c.sampleRate);
        for (float cutoff : {200.0f, 400.0f}) {
            const std::vector<double> h =
                impulseResponse(filters, {kFilter8580, 1, cutoff, 1.0f, 0.0f}, kResponseLength);
            const double peak = extremeFrequency(h, c.sampleRate, 50.0, 2000.0, false);
            EXPECT_NEAR(peak / cutoff, c.scale, 0.005 * c.scale)
                << "rate " << c.sampleRate << " cutoff " << cutoff;
        }
    }
}

// The x0x resonance sits at exp(2.1553 c/nyquist + 1.5876 m + 6.109 - 1.2 (1 - r)) Hz.
TEST(FilterResponseTest, X0xResonatesAtItsMappedFrequency) {
    struct Case {
        float cutoff;
        float param;
        double expectedHz;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 450.0},      // the bottom of the range at param 0
        {22050.0f, 0.0f, 3883.0}, // its top
        {0.0f, -1.0f, 91.96},
        {11025.0f, 1.0f, 6465.6},
    };
    CFilterSet filters(kRate);
    for (const Case& c : cases) {
        const std::vector<double> h =
            impulseResponse(filters, {kFilterX0x, 0, c.cutoff, 1.0f, c.param}, kResponseLength);
        const double peak = extremeFrequency(h, kRate, 30.0, 20000.0, false);
        EXPECT_NEAR(peak, c.expectedHz, 0.01 * c.expectedHz)
            << "cutoff " << c.cutoff << " param " << c.param;
    }
}

} // namespace
