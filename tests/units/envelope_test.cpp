/*
 * Checks the envelope's sample counts, stages and ramps, and then its run-wise rendering against
 * process called one sample at a time. The early tests turn seconds into counts and walk notes
 * through the stages with samplesInStage. The ramps move at a full-scale rate, one over the
 * stage's sample count per sample, so a shorter way takes proportionally fewer samples. The last
 * two tests feed the same events to two envelopes, one stepped and one rendered or skipped in
 * runs, and compare outputs and whole objects byte for byte.
 */
#include "units/envelope.h"

#include "tests/units/runs_or_skips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Runs until the stage changes; returns the samples spent, the changing sample included.
int samplesInStage(CEnvelope& env, int limit = 1000000) {
    // The limit ends the loop in a stage that does not end by itself, such as sustain, and the
    // result is then the limit.
    const int stage = env.getStage();
    int n = 0;
    while (env.getStage() == stage && n < limit) {
        env.process();
        ++n;
    }
    return n;
}

struct CountCase {
    float rate;
    float seconds;
    int samples;
};

class EnvelopeCounts : public testing::TestWithParam<CountCase> {};

TEST_P(EnvelopeCounts, SecondsToSamples) {
    const CountCase& c = GetParam();
    CEnvelope env;
    env.setSampleRate(c.rate);
    env.setTimes(c.seconds, c.seconds, c.seconds, 0.5f, c.seconds);
    // For 0.01 s at 44100 Hz, 441 + 0.5 is a tie and goes to the even 442, while 0.4 s gives
    // 17640.5 and goes down to the even 17640.
    EXPECT_EQ(env.getHoldSamples(), c.samples);
    EXPECT_EQ(env.getDecaySamples(), c.samples);
    EXPECT_EQ(env.getReleaseSamples(), c.samples);
    // A zero attack does not give zero samples but five milliseconds, which
    // ZeroAttackBecomesFiveMilliseconds checks.
    if (c.seconds > 0.0f) {
        EXPECT_EQ(env.getAttackSamples(), c.samples);
    }
}

// t * rate + 0.5, rounded to nearest with ties to even.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvelopeCounts,
    testing::Values(CountCase{44100.0f, 0.01f, 442}, CountCase{44100.0f, 0.25f, 11026},
                    CountCase{44100.0f, 0.4f, 17640}, CountCase{44100.0f, 0.005f, 221},
                    CountCase{44100.0f, 0.0f, 0}, CountCase{48000.0f, 0.01f, 480},
                    CountCase{48000.0f, 0.25f, 12000}));

TEST(Envelope, ZeroAttackBecomesFiveMilliseconds) {
    CEnvelope env;
    env.setTimes(0.0f, 0.0f, 0.25f, 0.5f, 0.4f);
    // 0.005 * 44100 + 0.5 is 221.
    EXPECT_EQ(env.getAttackSamples(), 221);
}

TEST(Envelope, DefaultNoteRunsAttackHoldDecaySustainRelease) {
    CEnvelope env;
    EXPECT_EQ(env.process(), 0.0f);
    env.noteOn();
    // The tolerance covers rounding that adds up over some 442 steps of 1/442.
    EXPECT_NEAR(samplesInStage(env), 442, 1);
    EXPECT_EQ(env.getLevel(), 1.0f);
    ASSERT_EQ(env.getStage(), CEnvelope::kHold);
    EXPECT_EQ(samplesInStage(env), 1);
    EXPECT_EQ(env.getLevel(), 1.0f);
    const float first = env.process();
    EXPECT_FLOAT_EQ(first, 1.0f - 1.0f / 11026.0f);
    // The way from 1.0 down to 0.5 at 1/11026 per sample takes half of 11026, that is 5513; the
    // added one is the sample already taken for first.
    EXPECT_NEAR(samplesInStage(env) + 1, 5513, 2);
    EXPECT_EQ(env.getStage(), CEnvelope::kSustain);
    EXPECT_EQ(env.process(), 0.5f);

    env.noteOff();
    // Release falls at 1/17640 per sample, so from 0.5 it needs 8820.
    EXPECT_NEAR(samplesInStage(env), 8820, 2);
    EXPECT_EQ(env.getStage(), CEnvelope::kIdle);
    EXPECT_EQ(env.getLevel(), 0.0f);
    EXPECT_EQ(env.process(), 0.0f);
}

TEST(Envelope, HoldLastsItsSamples) {
    CEnvelope env;
    env.setTimes(0.01f, 0.1f, 0.25f, 0.5f, 0.4f);
    env.noteOn();
    samplesInStage(env);
    // 0.1 s gives 4410.5, which rounds to the even 4410; the call before has used up the attack.
    EXPECT_EQ(samplesInStage(env), 4410);
}

TEST(Envelope, RetriggerAndReleaseStartFromTheCurrentLevel) {
    CEnvelope env;
    env.noteOn();
    while (env.getLevel() < 0.3f)
        env.process();
    const float atNoteOff = env.getLevel();
    env.noteOff();
    // The step is 1/17640 although the note-off comes in mid-attack: the release starts at the
    // level reached, without a jump and without a step scaled to it.
    EXPECT_FLOAT_EQ(env.process(), atNoteOff - 1.0f / 17640.0f);

    while (env.getLevel() > 0.2f)
        env.process();
    const float atNoteOn = env.getLevel();
    // From about 0.2 the attack has some 0.8 * 442 = 354 samples left.
    env.noteOn();
    EXPECT_FLOAT_EQ(env.process(), atNoteOn + 1.0f / 442.0f);
    // Full-scale rate: the rest of the way takes (1 - level) of the attack.
    EXPECT_NEAR(samplesInStage(env) + 1, (1.0f - atNoteOn) * 442.0f, 2);
}

TEST(Envelope, SustainChangeActsAtOnceButRunningRampKeepsItsStep) {
    CEnvelope env;
    env.noteOn();
    samplesInStage(env); // attack
    samplesInStage(env); // hold
    const float a = env.process();
    env.setTimes(0.01f, 0.0f, 2.0f, 0.5f, 0.4f);
    const float b = env.process();
    // The new decay of 2 s would step by 1/88200, but the ramp under way keeps the 1/11026 it
    // began with.
    EXPECT_NEAR(a - b, 1.0f / 11026.0f, 1e-7);
    samplesInStage(env);
    ASSERT_EQ(env.getStage(), CEnvelope::kSustain);
    env.setTimes(0.01f, 0.0f, 2.0f, 0.8f, 0.4f);
    EXPECT_EQ(env.process(), 0.8f);
}

TEST(Envelope, ZeroDecayAndReleaseJump) {
    CEnvelope env;
    env.setTimes(0.01f, 0.0f, 0.0f, 0.25f, 0.0f);
    env.noteOn();
    samplesInStage(env);
    samplesInStage(env);
    // With no decay samples the first decay sample already gives the sustain level, and the stage
    // has moved on by then.
    EXPECT_EQ(env.process(), 0.25f);
    EXPECT_EQ(env.getStage(), CEnvelope::kSustain);
    env.noteOff();
    EXPECT_EQ(env.process(), 0.0f);
    EXPECT_EQ(env.getStage(), CEnvelope::kIdle);
}

TEST(Envelope, ResetSilencesUntilTheNextNoteOn) {
    CEnvelope env;
    env.noteOn();
    for (int i = 0; i < 100; ++i)
        env.process();
    env.reset();
    EXPECT_EQ(env.getStage(), CEnvelope::kIdle);
    EXPECT_EQ(env.process(), 0.0f);
    // A note-off in idle must not start a release.
    env.noteOff();
    EXPECT_EQ(env.process(), 0.0f);
    EXPECT_EQ(env.getStage(), CEnvelope::kIdle);
}

TEST(Envelope, SampleRateChangeKeepsTheTimesInSeconds) {
    CEnvelope env;
    env.setTimes(0.01f, 0.1f, 0.25f, 0.5f, 0.4f);
    env.setSampleRate(96000.0f);
    // The counts are worked out again from the times in seconds: 0.01 * 96000 + 0.5 is 960.5,
    // which rounds to the even 960.
    EXPECT_EQ(env.getAttackSamples(), 960);
    EXPECT_EQ(env.getHoldSamples(), 9600);
    EXPECT_EQ(env.getDecaySamples(), 24000);
    EXPECT_EQ(env.getReleaseSamples(), 38400);
    env.setSampleRate(std::nanf("")); // ignored
    env.setSampleRate(0.0f);
    EXPECT_EQ(env.getAttackSamples(), 960);
}

TEST(Envelope, NonsenseTimesStayBounded) {
    struct Case {
        float time;
        float sustain;
    };
    for (const Case& c : {Case{std::nanf(""), std::nanf("")}, Case{1e30f, 2.0f}, Case{-1.0f, -1.0f},
                          Case{INFINITY, 0.5f}}) {
        CEnvelope env;
        env.setTimes(c.time, c.time, c.time, c.sustain, c.time);
        EXPECT_GE(env.getAttackSamples(), 0);
        EXPECT_GE(env.getReleaseSamples(), 0);
        env.noteOn();
        for (int i = 0; i < 20000; ++i) {
            // The note-off halfway puts what follows it under the same bounds as the attack side.
            if (i == 10000)
                env.noteOff();
            const float v = env.process();
            // A NaN fails both comparisons, so it is caught here as well.
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << c.time << " sample " << i << " " << v;
        }
    }
}

} // namespace

// render and skip over runs of any length must give the levels, stages and bits that process()
// gives sample by sample, through every stage, a retrigger and a release cut short.
// Runs rendered, skipped, or rendered unless held (where every sample is the first's), in turn.
TEST(Envelope, RunsMatchProcessSampleBySample) {
    struct Times {
        float attack, hold, decay, sustain, release;
    };
    const Times cases[] = {{0.01f, 0.02f, 0.25f, 0.5f, 0.4f},
                           {0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
                           {0.003f, 0.0f, 0.001f, 0.0f, 0.002f},
                           {0.05f, 0.001f, 0.1f, 0.3f, 0.05f}};
    for (const Times& t : cases) {
        for (int run : {1, 2, 3, 7, 64, 129}) {
            CEnvelope reference, runs;
            for (CEnvelope* env : {&reference, &runs})
                env->setTimes(t.attack, t.hold, t.decay, t.sustain, t.release);
            float out[129];
            for (int sample = 0; sample < 30000; sample += run) {
                // Note-on at 0, note-off at 9000, retrigger at 9500, note-off at 20000.
                for (int event : {0, 9000, 9500, 20000}) {
                    // An event acts at the start of the run that holds it, for both envelopes
                    // alike: with runs of 129 the note-off at 9000 comes before sample 8901.
                    if (event < sample || event >= sample + run)
                        continue;
                    for (CEnvelope* env : {&reference, &runs})
                        (event == 9000 || event == 20000) ? env->noteOff() : env->noteOn();
                }
                bool skipped = false;
                bool held = false;
                // Each fourth run asks renderUnlessHeld, whose true result means that only out[0]
                // counts and stands for the whole run.
                if ((sample / run) % 4 == 3)
                    held = runs.renderUnlessHeld(out, run);
                else
                    skipped = renderOrSkip(runs, out, sample, run);
                for (int k = 0; k < run; ++k) {
                    // The reference is stepped even for a skipped run, or the two would drift
                    // apart.
                    const float expected = reference.process();
                    if (!skipped) {
                        ASSERT_EQ(std::memcmp(&out[held ? 0 : k], &expected, sizeof expected), 0)
                            << "run " << run << " sample " << sample + k << (held ? " held" : "");
                    }
                }
                ASSERT_EQ(runs.getStage(), reference.getStage()) << sample;
                // The byte comparison also covers the state that no getter shows.
                ASSERT_EQ(std::memcmp(&runs, &reference, sizeof runs), 0) << sample;
            }
        }
    }
}

// A falling stage takes four samples at once where the step rounds alike for every level of a
// binade. Where the step lies halfway between two levels of a binade (its lowest j mantissa bits
// are binary 10...0, and the levels lie 2^j of the step's units apart), the rounding goes by the
// level's last bit: releases through such binades, from sustain levels with odd last bits.
TEST(Envelope, FallsInFoursMatchProcessWhereTheStepRoundsToATie) {
    for (int j = 3; j <= 8; ++j) {
        // For j = 3 the mask is 7 and the wanted low bits are 100 in binary, which is 4.
        const uint32_t tieBits = 1u << (j - 1);
        const uint32_t lowMask = (1u << j) - 1;
        int rate = 1000;
        for (; rate < 200000; ++rate) {
            CEnvelope probe;
            probe.setSampleRate(static_cast<float>(rate));
            probe.setTimes(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
            // Taken from the envelope and not from rate, since counts round to even: a rate of
            // 1001 gives 1002 samples for one second.
            const float step = 1.0f / static_cast<float>(probe.getReleaseSamples());
            uint32_t bits = 0;
            std::memcpy(&bits, &step, sizeof bits);
            if ((bits & lowMask) == tieBits)
                break;
        }
        // Without a rate whose step has the tie, the releases below would not test the rounding
        // they are meant for.
        ASSERT_LT(rate, 200000) << j;
        for (int level = 1; level < 64; ++level) {
            // The levels run from about 0.015 to 0.983, so that the releases start in several
            // binades.
            float sustain = static_cast<float>(level) / 64.0f - 0.001f;
            uint32_t bits = 0;
            std::memcpy(&bits, &sustain, sizeof bits);
            bits |= 1u;
            std::memcpy(&sustain, &bits, sizeof bits);
            CEnvelope reference, runs;
            for (CEnvelope* env : {&reference, &runs}) {
                env->setSampleRate(static_cast<float>(rate));
                env->setTimes(0.0f, 0.0f, 0.0f, sustain, 1.0f);
                env->noteOn();
                while (env->getStage() != CEnvelope::kSustain)
                    env->process();
                env->noteOff();
            }
            float out[129];
            // The release ends within rate samples, since it starts below 1, and the runs beyond
            // that cover the arrival at zero and the idle stage.
            for (int sample = 0; sample < rate + 129; sample += 129) {
                const bool skipped = renderOrSkip(runs, out, sample, 129);
                for (int k = 0; k < 129; ++k) {
                    const float expected = reference.process();
                    if (!skipped) {
                        ASSERT_EQ(std::memcmp(&out[k], &expected, sizeof expected), 0)
                            << "rate " << rate << " sustain " << sustain << " sample "
                            << sample + k;
                    }
                }
                ASSERT_EQ(std::memcmp(&runs, &reference, sizeof runs), 0) << sample;
            }
        }
    }
}
