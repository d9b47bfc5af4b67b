/*
 * Checks the LFO's speed, wave shapes, settings and phase, then its run-wise rendering against
 * process. A period is 2^30 phase units, and the shape tests run at 2^14 units per sample, so that
 * 65536 samples make one period and the sample number is the place in it. onePeriod collects such
 * a period. The last test drives two LFOs alike, one sample by sample and one in runs, and
 * compares samples, phase and last output.
 */
#include "units/lfo.h"

#include "tests/units/runs_or_skips.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// 44100 / 65536 Hz gives an increment of exactly 2^14: the top 16 phase bits count samples.
constexpr float kOneStepPerSample = 44100.0f / 65536.0f;

// The phase starts at zero, so out[i] is the wave at i / 65536 of a period.
std::vector<float> onePeriod(int wave, int pulseWidth = 32768) {
    CLfo lfo;
    lfo.set(pulseWidth, false, wave, kOneStepPerSample);
    std::vector<float> out(65536);
    for (float& v : out)
        v = lfo.process();
    return out;
}

struct SpeedCase {
    float hz;
    int increment;
};

class LfoSpeed : public testing::TestWithParam<SpeedCase> {};

TEST_P(LfoSpeed, Increment) {
    CLfo lfo;
    lfo.setSpeed(GetParam().hz);
    // 0.05 Hz is 0.05 * 2^30 / 44100, about 1217.4 per sample; adding a half before rounding to
    // nearest gives 1218. Zero, negative and NaN speeds end at 1, and too large ones at INT_MAX.
    EXPECT_EQ(lfo.getIncrement(), GetParam().increment);
}

INSTANTIATE_TEST_SUITE_P(At44100, LfoSpeed,
                         testing::Values(SpeedCase{0.05f, 1218}, SpeedCase{1.0f, 24348},
                                         SpeedCase{50.0f, 1217395}, SpeedCase{0.0f, 1},
                                         SpeedCase{-3.0f, 1}, SpeedCase{NAN, 1},
                                         SpeedCase{kOneStepPerSample, 16384},
                                         SpeedCase{1e30f, INT_MAX}, SpeedCase{INFINITY, INT_MAX}));

TEST(Lfo, StartsAtPointZeroFiveHertz) {
    CLfo lfo;
    EXPECT_EQ(lfo.getIncrement(), 1218);
    EXPECT_EQ(lfo.getPulseWidth(), 32768);
    EXPECT_EQ(lfo.getWave(), CLfo::kSaw);
}

TEST(Lfo, Shapes) {
    const std::vector<float> saw = onePeriod(CLfo::kSaw);
    EXPECT_EQ(saw[0], -1.0f);
    EXPECT_EQ(saw[32768], 0.0f);
    EXPECT_EQ(saw[65535], 32767.0f / 32768.0f);

    // The triangle moves 2/32768 per sample. Its rising half ends at 32766/32768 and its falling
    // half starts at 32767/32768, so this period does not reach 1.0.
    const std::vector<float> tri = onePeriod(CLfo::kTri);
    EXPECT_EQ(tri[0], -1.0f);
    EXPECT_EQ(tri[16384], 0.0f);
    EXPECT_EQ(tri[32767], 32766.0f / 32768.0f);
    EXPECT_EQ(tri[32768], 32767.0f / 32768.0f);
    EXPECT_EQ(tri[65535], -32767.0f / 32768.0f);

    const std::vector<float> sine = onePeriod(CLfo::kSine);
    EXPECT_EQ(sine[0], 0.0f);
    EXPECT_EQ(sine[16384], 1.0f);
    EXPECT_EQ(sine[49152], -1.0f);
}

TEST(Lfo, PulseWidths) {
    struct Case {
        int width;
        int lowSamples;
    };
    for (const Case& c :
         {Case{0, 0}, Case{65536, 65536}, Case{32768, 32768}, Case{-5, 0}, Case{70000, 65536}}) {
        const std::vector<float> pulse = onePeriod(CLfo::kPulse, c.width);
        // The width is the number of low samples in 65536; -5 is held to 0 and 70000 to 65536.
        for (int i = 0; i < 65536; ++i)
            ASSERT_EQ(pulse[i], i < c.lowSamples ? -1.0f : 1.0f) << c.width << " at " << i;
    }
}

TEST(Lfo, NoiseChangesAtEachWrapAndRestartsWithTheTrigger) {
    CLfo lfo;
    lfo.set(32768, true, CLfo::kNoise, kOneStepPerSample);
    for (int i = 0; i < 1000; ++i)
        lfo.process();
    // Called in mid-period, at sample 1000 of 65536: the loop below needs a phase of zero to meet
    // each wrap where it expects it.
    lfo.restart();
    std::vector<float> firstOfPeriod;
    for (int period = 0; period < 3; ++period) {
        const float first = lfo.process();
        for (int i = 1; i < 65536; ++i)
            ASSERT_EQ(lfo.process(), first) << "period " << period;
        firstOfPeriod.push_back(first);
    }
    // Two periods in a row may hold the same value, as the first two do here, so a change of value
    // does not mark every wrap.
    EXPECT_EQ(firstOfPeriod, (std::vector<float>{0.984375f, 0.984375f, 0.96875f}));
    EXPECT_EQ(lfo.getPhase(), 0);
}

TEST(Lfo, SettingsKeepThePhase) {
    CLfo lfo;
    lfo.setSpeed(kOneStepPerSample);
    for (int i = 0; i < 100; ++i)
        lfo.process();
    const int phase = lfo.getPhase();
    lfo.set(0, true, CLfo::kSine, 3.0f);
    lfo.setWave(CLfo::kTri);
    lfo.setSpeed(7.0f);
    EXPECT_EQ(lfo.getPhase(), phase);
    lfo.process();
    // No wrap can come in between: 100 samples of 2^14 are 1638400, far below 2^30.
    EXPECT_EQ(lfo.getPhase(), phase + lfo.getIncrement());
    EXPECT_EQ(lfo.getPulseWidth(), 0);
    EXPECT_TRUE(lfo.getTrigger());
}

TEST(Lfo, SampleRateChangeKeepsTheSpeedInHertz) {
    CLfo lfo;
    lfo.setSpeed(1.0f);
    lfo.setSampleRate(48000.0f);
    EXPECT_EQ(lfo.getIncrement(), 22370);
    lfo.setSampleRate(-1.0f); // ignored
    EXPECT_EQ(lfo.getIncrement(), 22370);
    lfo.setSampleRate(1e9f); // the floor speed still moves
    EXPECT_GE(lfo.getIncrement(), 1);
}

TEST(Lfo, HugeIncrementWrapsWithoutOverflow) {
    CLfo lfo;
    lfo.setSpeed(1e30f);
    for (int i = 0; i < 10; ++i) {
        // INT_MAX added to a phase above zero does not fit an int, so the sum has to be masked
        // without ever showing as a negative phase.
        lfo.process();
        ASSERT_GE(lfo.getPhase(), 0);
        ASSERT_LE(lfo.getPhase(), static_cast<int>(CLfo::kPhaseMask));
    }
}

// render and skip over runs of any length give the outputs and the state (phase, noise register,
// last output) that process() gives sample by sample, for every wave, at speeds from one
// increment per sample to more than a period per sample, across wave changes.
TEST(Lfo, RunsMatchProcessSampleBySample) {
    const float speeds[] = {
        CLfo::kMinSpeed, kOneStepPerSample, 37.0f, 9000.0f, 30000.0f, 5e4f, 1e30f};
    for (int wave = CLfo::kSaw; wave <= CLfo::kNoise; ++wave) {
        for (float hz : speeds) {
            for (int run : {1, 3, 4, 7, 129}) {
                CLfo reference, runs;
                for (CLfo* lfo : {&reference, &runs})
                    lfo->set(12345, false, wave, hz);
                float out[129];
                // The switch to noise falls on the start of a run, at or just before 10000: 9933
                // for runs of 129, 9996 for runs of 7.
                for (int sample = 0; sample < 20000; sample += run) {
                    // Every wave shows the noise register the others clocked.
                    if (sample == 10000 - 10000 % run)
                        for (CLfo* lfo : {&reference, &runs})
                            lfo->setWave(CLfo::kNoise);
                    const bool skipped = renderOrSkip(runs, out, sample, run);
                    for (int k = 0; k < run; ++k) {
                        const float expected = reference.process();
                        if (!skipped) {
                            ASSERT_EQ(std::memcmp(&out[k], &expected, sizeof expected), 0)
                                << "wave " << wave << " at " << hz << " Hz, run " << run
                                << ", sample " << sample + k;
                        }
                    }
                    // A skipped run writes no samples, yet getOutput must give its last one.
                    const float last = reference.getOutput();
                    const float lastOfRuns = runs.getOutput();
                    ASSERT_EQ(runs.getPhase(), reference.getPhase()) << sample;
                    ASSERT_EQ(std::memcmp(&lastOfRuns, &last, sizeof last), 0) << sample;
                }
            }
        }
    }
}

} // namespace
