// Coefficients and limits of the units: the clamps, the mapped values at the ends of their
// ranges, the cubic clipper, mode handling and the 8580's step count.
#include "tools/filter_plot/filter_measure.h"
#include "units/filter_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FilterDirtyTest, CutoffIsLimitedTo20000HzAndFBelowOne) {
    struct Case {
        float sampleRate;
        float cutoff;
        float resonance;
        float expectedCutoff;
        float expectedF;
        float expectedFeedback;
    };
    // A negative and a NaN cutoff must both end at 0. A NaN let through would fail the equality
    // check below, as it is not equal even to itself.
    const Case cases[] = {
        // Resonance 0: two plain one-pole stages.
        {44100.0f, 1000.0f, 0.0f, 1000.0f, 1000.0f / 22050.0f, 0.0f},
        {44100.0f, 22050.0f, 0.5f, 20000.0f, 20000.0f / 22050.0f,
         0.4925f + 0.4925f / (1.0f - 20000.0f / 22050.0f)},
        // f of exactly 1 becomes 0.99999: feedback about q * 100000 + q (1 - 0.99999 in float
        // is 1.00136e-5).
        {40000.0f, 20000.0f, 1.0f, 20000.0f, 0.99999f, 0.985f + 0.985f * 100000.0f},
        // Below 40000 Hz the 20000 Hz limit lies above the Nyquist frequency: f stays at 0.99999.
        {22050.0f, 20000.0f, 0.0f, 20000.0f, 0.99999f, 0.0f},
        {44100.0f, -10.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {44100.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SynthRate rate = makeSynthRate(c.sampleRate);
        CFilterDirty filter(&rate);
        filter.setCutoff(c.cutoff, c.resonance);
        SCOPED_TRACE(::testing::Message() << "rate " << c.sampleRate << " cutoff " << c.cutoff);
        EXPECT_EQ(filter.getCutoff(), c.expectedCutoff);
        EXPECT_NEAR(filter.getF(), c.expectedF, 1e-6f);
        // The tolerance grows with the value. For the f = 0.99999 case at full resonance it is
        // about 197 on 98501, enough for the 134 or so that the float rounding of 1 - f takes off;
        // for a feedback of 0 it is 0.002.
        EXPECT_NEAR(filter.getFeedback(), c.expectedFeedback, 2e-3f * (1.0f + c.expectedFeedback));
    }
}

TEST(FilterMoogTest, TuningAtTheEndsOfTheCutoffRange) {
    SynthRate rate = makeSynthRate(44100.0f);
    CFilterMoog filter(&rate);
    // 0 Hz: k = -1, p = 0, and the feedback scale exp(1.386249) = 3.99982.
    filter.setCutoff(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(filter.getK(), -1.0f);
    EXPECT_FLOAT_EQ(filter.getP(), 0.0f);
    // This is 0.95 * resonance * scale, so 0.95 * 3.99982 at full resonance. The same product with
    // scale 1 gives the 0.95 expected at Nyquist.
    EXPECT_NEAR(filter.getR(), 3.799828f, 1e-5f);
    // Nyquist and beyond: k = 1, p = 1, scale 1.
    for (float cutoff : {22050.0f, 30000.0f}) {
        filter.setCutoff(cutoff, 1.0f);
        EXPECT_EQ(filter.getCutoff(), 22050.0f);
        EXPECT_FLOAT_EQ(filter.getK(), 1.0f);
        EXPECT_FLOAT_EQ(filter.getP(), 1.0f);
        EXPECT_FLOAT_EQ(filter.getR(), 0.95f);
    }
}

// Moog2: p = fr + 0.8 fr (1 - fr), q = 0.95 r (1 + 0.5 q1 (1 - q1 + 5.6 q1^2)) with q1 = 1 - fr.
// Ch12db: f = sin(pi c / rate), damp = 1 - 0.95 r.
TEST(FilterCoefficientTest, Moog2AndCh12dbFollowTheirClosedForms) {
    // Traced for 11025 Hz at resonance 1, with fr = cutoff / 22050 = 0.5: p = 0.5 + 0.8 * 0.25 =
    // 0.7. With q1 = 0.5 the bracket 1 - 0.5 + 5.6 * 0.25 is 1.9, so q = 0.95 * (1 + 0.5 * 0.5 *
    // 1.9) = 1.40125. For Ch12db, f = sin(pi / 4) = 0.7071.
    struct Case {
        float cutoff;
        float resonance;
        float moog2P;
        float moog2Q;
        float ch12dbF;
        float ch12dbDamp;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 3.61f, 0.0f, 0.05f},
        {11025.0f, 1.0f, 0.7f, 1.40125f, 0.70710678f, 0.05f},
        {22050.0f, 0.5f, 1.0f, 0.475f, 1.0f, 0.525f},
        {5512.5f, 0.0f, 0.4f, 0.0f, 0.38268343f, 1.0f},
        {30000.0f, 2.0f, 1.0f, 0.95f, 1.0f, 0.05f}, // both clamps
    };
    SynthRate rate = makeSynthRate(44100.0f);
    CFilterMoog2 moog2(&rate);
    CFilterCh12db ch12db(&rate);
    for (const Case& c : cases) {
        // Both units are reused from case to case, so the coefficients must depend on the newest
        // inputs alone. The last case expects what 22050 Hz at resonance 1 would give.
        moog2.setCutoff(c.cutoff, c.resonance);
        ch12db.setCutoff(c.cutoff, c.resonance);
        SCOPED_TRACE(::testing::Message() << "cutoff " << c.cutoff << " resonance " << c.resonance);
        EXPECT_NEAR(moog2.getP(), c.moog2P, 1e-6f);
        EXPECT_NEAR(moog2.getQ(), c.moog2Q, 1e-5f);
        EXPECT_NEAR(ch12db.getF(), c.ch12dbF, 1e-6f);
        EXPECT_NEAR(ch12db.getDamp(), c.ch12dbDamp, 1e-6f);
    }
}

// The curve is x - x^3 / 6: 1 gives 0.83333 and sqrt(2) gives 1.41421 - 0.47140 = 0.94281. Its
// slope 1 - x^2 / 2 reaches 0 at sqrt(2), so holding the value from there on leaves no corner. The
// infinite input needs the limit applied before the cubic, since infinity minus infinity is NaN.
TEST(FilterCubicClipTest, FollowsTheCubicInsideSqrtTwoAndSaturatesBeyond) {
    constexpr float kSaturation = 0.94280904f; // sqrt(2) * 2/3
    struct Case {
        float in;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.01f, 0.01f - 1.666667e-7f},
        {1.0f, 0.8333333f},
        {-1.0f, -0.8333333f},
        {1.41421356f, kSaturation},
        {1.5f, kSaturation},
        {1.0e30f, kSaturation},
        {-std::numeric_limits<float>::infinity(), -kSaturation},
    };
    for (const Case& c : cases) {
        // The tolerance is below two float steps at these outputs, and below the 1.67e-7 that the
        // cubic takes off an input of 0.01, so a clipper that is merely linear near zero fails.
        EXPECT_NEAR(filter_common::cubicClip(c.in), c.expected, 1e-7f) << c.in;
    }
}

// A hot mix (every oscillator at volume 2 or more) drives the Moog feedback loops past the cubic's
// peak unless the clipper bounds its input; beyond the peak the cubic turns back and the loop runs
// away to infinity.
TEST(FilterCubicClipTest, HotMixDoesNotRunTheMoogFeedbackAway) {
    SynthRate rate = makeSynthRate(44100.0f);
    for (float cutoff : {5000.0f, 11025.0f, 22050.0f}) {
        for (float resonance : {0.0f, 1.0f}) {
            // New units for each pair of settings, so that no state from the previous pair hides
            // or causes a runaway.
            CFilterMoog moog(&rate);
            CFilterMoog2 moog2(&rate);
            moog.setCutoff(cutoff, resonance);
            moog2.setCutoff(cutoff, resonance);
            for (int i = 0; i < 5000; ++i) {
                const float in = (i / 30) % 2 == 0 ? 2.0f : -2.0f;
                // The limit is the clipper's saturation value rounded up slightly, so no output
                // may exceed what the clipper can deliver. A NaN fails as well, because a
                // comparison with NaN is false.
                ASSERT_LE(std::fabs(moog.process(in)), 0.9428091f)
                    << "cutoff " << cutoff << " resonance " << resonance << " sample " << i;
                ASSERT_LE(std::fabs(moog2.process(in)), 0.9428091f)
                    << "cutoff " << cutoff << " resonance " << resonance << " sample " << i;
            }
        }
    }
}

TEST(FilterX0xTest, ResonanceQSpansItsExponentialRange) {
    SynthRate rate = makeSynthRate(44100.0f);
    CFilterX0x filter(&rate);
    // Construction computes it for resonance 0 against the initial lastResonance of 1.
    EXPECT_NEAR(filter.getResonanceQ(), 0.3011942f, 1e-6f);
    filter.setCutoff(1000.0f, 1.0f, 0.0f);
    EXPECT_NEAR(filter.getResonanceQ(), 9.535293f, 1e-4f);
    // A resonance of 2 must give the same value as 1, which shows that the resonance is limited
    // before it enters the exponential.
    filter.setCutoff(1000.0f, 2.0f, 0.0f);
    EXPECT_NEAR(filter.getResonanceQ(), 9.535293f, 1e-4f);
}

// The resonance frequency read back from the pole: R = exp(-W / resonanceQ) and c1 = -R^2, so
// W = -resonanceQ * ln(R). Covers the resonance's shift of the map, which vanishes at r = 1.
TEST(FilterX0xTest, PoleSitsAtTheMappedResonanceFrequency) {
    struct Case {
        float cutoff;
        float resonance;
        float param;
        double expectedHz;
    };
    const Case cases[] = {
        {22050.0f, 0.0f, 0.0f, 1169.46}, // exp(2.1553 + 6.109 - 1.2)
        {0.0f, 0.0f, -1.0f, 27.70},      // the bottom of the whole range
        {22050.0f, 1.0f, 1.0f, 18994.4}, // its top
        {11025.0f, 0.5f, 0.0f, 725.35},
    };
    SynthRate rate = makeSynthRate(44100.0f);
    CFilterX0x filter(&rate);
    for (const Case& c : cases) {
        filter.setCutoff(c.cutoff, c.resonance, c.param);
        // c1 is -R^2, so it is negated before the root. For the first case W = pi * 1169.46 /
        // 44100 = 0.0833 and resonanceQ = 0.3012, hence R = exp(-0.2766) = 0.758 and c1 is about
        // -0.575.
        const double radius = std::sqrt(-static_cast<double>(filter.getC1()));
        const double w = -filter.getResonanceQ() * std::log(radius);
        // W is half the pole's angle per sample, which is why the conversion divides by pi and not
        // by 2 pi, and why the cosine below takes 2 W.
        const double hz = w * 44100.0 / 3.14159265358979;
        EXPECT_NEAR(hz, c.expectedHz, 2e-3 * c.expectedHz)
            << "cutoff " << c.cutoff << " resonance " << c.resonance << " param " << c.param;
        // c0 = 2 R cos(2 W) ties the second coefficient to the W found from c1 alone, so the two
        // cannot come from different frequencies.
        EXPECT_NEAR(filter.getC0(), 2.0 * std::cos(2.0 * w) * radius, 1e-6);
    }
}

TEST(FilterX0xTest, ResetClearsTheCoefficientsUntilTheNextUpdate) {
    SynthRate rate = makeSynthRate(44100.0f);
    CFilterX0x filter(&rate);
    filter.setCutoff(5000.0f, 0.5f, 0.0f);
    filter.process(1.0f);
    filter.reset();
    EXPECT_EQ(filter.getC0(), 0.0f);
    EXPECT_EQ(filter.getC1(), 0.0f);
    EXPECT_EQ(filter.getC2(), 0.0f);
    // With all coefficients at 0 the unit is silent for any input, so a caller has to set the
    // cutoff after a reset before it hears anything.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(filter.process(1.0f), 0.0f);
    }
    // The inputs are the same as before the reset on purpose: an update skipped as unchanged would
    // leave the unit silent.
    filter.setCutoff(5000.0f, 0.5f, 0.0f);
    float out = 0.0f;
    for (int i = 0; i < 5000; ++i) {
        out = filter.process(1.0f);
    }
    // A constant input of 1 settles to 1, so the restored coefficients give unity gain at DC.
    EXPECT_NEAR(out, 1.0f, 1e-4f);
}

// The counts are those of 200000 / rate rounded to the nearest whole number, that is, steps of 5
// microseconds: 44100 Hz gives 4.54, so 5; 48000 Hz gives 4.17, so 4; 500000 Hz gives 0.4, so 0.
TEST(Filter8580Test, StepCountFollowsTheRate) {
    struct Case {
        float sampleRate;
        int substeps;
    };
    const Case cases[] = {
        {44100.0f, 5},
        {48000.0f, 4},
        {96000.0f, 2},
        {22050.0f, 9},
        {500000.0f, 0},
        // No sensible step count: the state stands still rather than converting garbage.
        {0.0f, 0},
        {-44100.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    SynthRate rate = makeSynthRate(44100.0f);
    CFilter8580 filter(&rate);
    for (const Case& c : cases) {
        filter.setRate(c.sampleRate);
        EXPECT_EQ(filter.getSubsteps(), c.substeps) << c.sampleRate;
    }
}

TEST(Filter8580Test, WithoutStepsTheStoredValuesAreReturned) {
    SynthRate rate = makeSynthRate(44100.0f);
    CFilter8580 filter(&rate);
    filter.setCutoff(1000.0f, 0.5f);
    float out = 0.0f;
    for (int i = 0; i < 20; ++i) {
        out = filter.process(0.5f);
    }
    // The held value must differ from 0, or a unit that falls silent without steps would pass the
    // loop below too.
    ASSERT_NE(out, 0.0f);
    // At this rate the step count is 0, so the changing input must have no effect and the last
    // output is repeated exactly.
    filter.setRate(500000.0f);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(filter.process(i % 2 == 0 ? 1.0f : -1.0f), out);
    }
}

// The expected inverse Q is 1 / (0.707 + resonance): 1 / 0.707 = 1.41443 at resonance 0 and 1 /
// 1.707 = 0.58582 at 1. W is the angle for one step of 0.000005 s, taken from the limited 12000
// Hz.
TEST(Filter8580Test, CutoffLimitAndQ) {
    SynthRate rate = makeSynthRate(44100.0f);
    CFilter8580 filter(&rate);
    filter.setCutoff(20000.0f, 0.0f);
    EXPECT_EQ(filter.getCutoff(), 12000.0f);
    EXPECT_NEAR(filter.getW(), 2.0f * 3.14159265f * 12000.0f * 0.000005f, 1e-6f);
    EXPECT_NEAR(filter.getInvQ(), 1.4144272f, 1e-5f);
    filter.setCutoff(1000.0f, 1.0f);
    EXPECT_NEAR(filter.getInvQ(), 0.5858231f, 1e-5f);
    filter.setCutoff(1000.0f, 3.0f);
    EXPECT_EQ(filter.getResonance(), 1.0f);
}

TEST(FilterBw24dbTest, CutoffIsHeldWithinItsRateLimits) {
    // One set serves all the responses, so the exact comparisons also need each response to be
    // independent of the ones taken before it.
    CFilterSet filters(44100.0f);
    const auto response = [&](float cutoff) {
        return impulseResponse(filters, {kFilterBw24db, 0, cutoff, 0.3f, 0.0f}, 512);
    };
    // 0.0005 and 0.48 of the rate: 22.05 Hz and 21168 Hz.
    EXPECT_EQ(response(10.0f), response(22.05f));
    // A cutoff just inside a limit must sound different from the limit itself; otherwise a clamp
    // that starts too early would go unnoticed.
    EXPECT_NE(response(30.0f), response(22.05f));
    EXPECT_EQ(response(22050.0f), response(21168.0f));
    EXPECT_NE(response(20000.0f), response(21168.0f));

    SynthRate rate = makeSynthRate(44100.0f);
    CFilterBw24db filter(&rate);
    EXPECT_FLOAT_EQ(filter.getMinCutoff(), 22.05f);
    EXPECT_FLOAT_EQ(filter.getMaxCutoff(), 21168.0f);
    // The limits must follow the rate at once, without a new cutoff: 0.0005 and 0.48 of 96000 Hz
    // are 48 and 46080 Hz.
    filter.setRate(96000.0f);
    EXPECT_FLOAT_EQ(filter.getMinCutoff(), 48.0f);
    EXPECT_FLOAT_EQ(filter.getMaxCutoff(), 46080.0f);
}

TEST(FilterBw24dbTest, ARateChangeDerivesTheCoefficientsOfAnUnchangedCutoffAgain) {
    SynthRate rate = makeSynthRate(44100.0f);
    CFilterBw24db moved(&rate);
    moved.setCutoff(1000.0f, 0.5f);
    // No sample has been processed yet, so only the coefficients can differ from those of the
    // fresh unit. If the repeated cutoff were skipped as unchanged, the ones derived for 44100 Hz
    // would remain.
    moved.setRate(96000.0f);
    moved.setCutoff(1000.0f, 0.5f);
    CFilterBw24db fresh(&rate);
    fresh.setRate(96000.0f);
    fresh.setCutoff(1000.0f, 0.5f);
    for (int i = 0; i < 64; ++i) {
        const float in = i == 0 ? 1.0f : 0.0f;
        ASSERT_EQ(moved.process(in), fresh.process(in)) << i;
    }
}

// The units that keep their coefficients where an update brings the inputs they came from must
// derive them again after a rate change (the bank's setRate) and after a reset that cleared them.
template <typename Unit> void expectSameImpulseResponse(Unit& a, Unit& b) {
    // Samples are compared exactly, and both units advance, so equal coefficients are not enough:
    // their states must match on entry too. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    for (int i = 0; i < 64; ++i) {
        const float in = i == 0 ? 1.0f : 0.0f;
        ASSERT_EQ(a.process(in), b.process(in)) << i;
    }
}

template <typename Unit> void expectRateChangeDerivesAgain(auto setCutoff) {
    SynthRate rate = makeSynthRate(44100.0f);
    Unit moved(&rate);
    setCutoff(moved);
    // The rate is assigned in place because the units are given its address. It changes before
    // setRate and the second setCutoff, so all they derive comes from 96000 Hz; the fresh unit is
    // built on the new rate and needs no setRate.
    rate = makeSynthRate(96000.0f);
    moved.setRate(96000.0f);
    setCutoff(moved);
    Unit fresh(&rate);
    setCutoff(fresh);
    expectSameImpulseResponse(moved, fresh);
}

TEST(FilterKeptCoefficientsTest, ARateChangeDerivesTheCoefficientsOfAnUnchangedCutoffAgain) {
    // The unit type is named explicitly because it cannot be deduced from the lambda. The lambdas
    // hide the differing signatures: X0x takes a third parameter, the others here do not.
    expectRateChangeDerivesAgain<CFilterX0x>(
        [](CFilterX0x& f) { f.setCutoff(800.0f, 0.6f, 0.2f); });
    expectRateChangeDerivesAgain<CFilterCh12db>(
        [](CFilterCh12db& f) { f.setCutoff(800.0f, 0.6f); });
    expectRateChangeDerivesAgain<CFilterMoog>([](CFilterMoog& f) { f.setCutoff(800.0f, 0.6f); });
}

TEST(FilterKeptCoefficientsTest, X0xDerivesItsCoefficientsAgainAfterAResetClearedThem) {
    SynthRate rate = makeSynthRate(44100.0f);
    CFilterX0x reset(&rate);
    reset.setCutoff(800.0f, 0.6f, 0.2f);
    reset.reset();
    reset.setCutoff(800.0f, 0.6f, 0.2f);
    EXPECT_NE(reset.getC2(), 0.0f);
    CFilterX0x fresh(&rate);
    fresh.setCutoff(800.0f, 0.6f, 0.2f);
    expectSameImpulseResponse(reset, fresh);
}

// keepsCoefficients lets a loop run past updates: it must be true exactly where setCutoff would
// change nothing, and stay so over steps at the mixer's bound with full resonance.
TEST(FilterKeptCoefficientsTest, X0xKeepsItsCoefficientsExactlyWhereAnUpdateChangesNothing) {
    SynthRate rate = makeSynthRate(44100.0f);
    // `after` runs on a unit already set to 800 Hz, resonance 1 and parameter 0.2; the three
    // floats are then the inputs asked about. The lambdas capture nothing, so they convert to
    // plain function pointers.
    struct Case {
        const char* what;
        void (*after)(CFilterX0x&);
        float cutoff, resonance, param;
        bool keeps;
    };
    // A resonance of 1.5 counts as unchanged because it is limited to 1. A rate change counts as a
    // change even when the new rate equals the old one.
    const Case cases[] = {
        {"the same inputs", [](CFilterX0x&) {}, 800.0f, 1.0f, 0.2f, true},
        {"inputs that clamp to them", [](CFilterX0x&) {}, 800.0f, 1.5f, 0.2f, true},
        {"another cutoff", [](CFilterX0x&) {}, 801.0f, 1.0f, 0.2f, false},
        {"another parameter", [](CFilterX0x&) {}, 800.0f, 1.0f, -0.2f, false},
        {"a reset", [](CFilterX0x& f) { f.reset(); }, 800.0f, 1.0f, 0.2f, false},
        {"a rate change", [](CFilterX0x& f) { f.setRate(44100.0f); }, 800.0f, 1.0f, 0.2f, false},
        {"steps at the mixer's bound",
         [](CFilterX0x& f) {
             for (int i = 0; i < 100000; ++i)
                 f.process((i / 27) % 2 == 0 ? 2.0f : -2.0f);
         },
         800.0f, 1.0f, 0.2f, true},
    };
    for (const Case& c : cases) {
        CFilterX0x unit(&rate);
        unit.setCutoff(800.0f, 1.0f, 0.2f);
        c.after(unit);
        EXPECT_EQ(unit.keepsCoefficients(c.cutoff, c.resonance, c.param), c.keeps) << c.what;
        // The update is made on a copy, which takes the state along, so the untouched unit can
        // serve as the reference. After the steps case that state is not at rest, and the
        // responses compare its decay as well.
        CFilterX0x updated = unit;
        updated.setCutoff(c.cutoff, c.resonance, c.param);
        if (c.keeps) {
            EXPECT_EQ(updated.getC0(), unit.getC0()) << c.what;
            expectSameImpulseResponse(updated, unit);
        }
    }
}

TEST(FilterModeTest, DirtyClampsItsModeAndTheOthersStoreItUnchanged) {
    SynthRate rate = makeSynthRate(44100.0f);
    CFilterDirty dirty(&rate);
    // Pairs of the mode given and the mode expected: -3 is raised to 0 and 9 lowered to 3.
    const int modes[][2] = {{-3, 0}, {0, 0}, {2, 2}, {3, 3}, {9, 3}};
    for (const auto& m : modes) {
        dirty.setMode(m[0]);
        EXPECT_EQ(dirty.getMode(), m[1]) << m[0];
    }
    CFilterMoog2 moog2(&rate);
    CFilterCh12db ch12db(&rate);
    CFilter8580 sid8580(&rate);
    // These units accept any number here and deal with an unknown mode when they process, as the
    // next test shows.
    moog2.setMode(9);
    ch12db.setMode(-1);
    sid8580.setMode(4);
    EXPECT_EQ(moog2.getMode(), 9);
    EXPECT_EQ(ch12db.getMode(), -1);
    EXPECT_EQ(sid8580.getMode(), 4);
}

// Outside 0..3 the output is 0 while the state keeps advancing.
TEST(FilterModeTest, UnknownModeSilencesTheOutputButNotTheState) {
    // Dirty is left out because it clamps its mode and so can never hold an unknown one.
    for (int type : {kFilterMoog2, kFilterCh12db, kFilter8580}) {
        CFilterSet silent(44100.0f);
        CFilterSet reference(44100.0f);
        silent.setMode(type, 7);
        for (CFilterSet* set : {&silent, &reference}) {
            set->setCutoff(type, 800.0f, 0.6f);
        }
        for (int i = 0; i < 300; ++i) {
            const float in = (i / 20) % 2 == 0 ? 0.7f : -0.7f;
            // The result is dropped; the call only keeps the reference in step with the silent
            // set, sample by sample.
            reference.process(type, in);
            ASSERT_EQ(silent.process(type, in), 0.0f) << "type " << type;
        }
        // Back in mode 0, the next sample must equal the reference exactly. Had the state stood
        // still or been cleared during the 300 silent samples, the outputs would differ here.
        silent.setMode(type, 0);
        EXPECT_EQ(silent.process(type, 0.1f), reference.process(type, 0.1f)) << "type " << type;
    }
}

} // namespace
