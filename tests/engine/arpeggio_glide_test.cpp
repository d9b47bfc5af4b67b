// Arpeggio patterns and step timing, glide, and the three float ramps.
#include "engine/arpeggiator.h"
#include "engine/glide.h"
#include "engine/ramp.h"
#include "tests/engine/synth_harness.h"
#include "units/oscillator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives the synth through CSynthHarness, or a CArpeggiator, CGlide or CRamp on its own, and
// checks pitches and ramp values at exact sample counts. Notes and controllers are queued with a
// sample offset and act in the next render; settings are written through live(), and a new
// arpeggio speed or glide time is announced as well. Pitches are in cents, and key k plays (k + 3)
// * 100, so key 60 is 6300. The counts assume 44100 Hz, where 20 ms is 882 samples and 50 ms is
// 2205.
constexpr int kKey = 60;
constexpr int32_t kBasePitch = (kKey + 3) * 100;

// A stretch of consecutive samples at one pitch, in cents. The defaulted == lets EXPECT_EQ compare
// whole vectors of runs.
struct PitchRun {
    int32_t pitch;
    int32_t length;
    bool operator==(const PitchRun&) const = default;
};

// Renders one sample at a time and run-length encodes oscillator 0's pitch.
std::vector<PitchRun> pitchRuns(CSynthHarness& h, int32_t samples) {
    std::vector<PitchRun> runs;
    for (int32_t i = 0; i < samples; ++i) {
        // The oscillator shows only its current pitch, so a longer render would hide a change
        // inside it.
        h.render(1);
        const int32_t pitch = h.voice().oscillatorUnit(0).getPitch();
        if (!runs.empty() && runs.back().pitch == pitch)
            ++runs.back().length;
        else
            runs.push_back({pitch, 1});
    }
    return runs;
}

class ArpeggioPattern : public testing::TestWithParam<int32_t> {};

// The expected list has one entry per step while pitchRuns merges equal neighbours, so this works
// only for patterns whose adjacent offsets differ, counting the last and the first as adjacent.
TEST_P(ArpeggioPattern, PlaysItsOffsetsInStepsOf882Samples) {
    const int32_t mode = GetParam();
    const ArpPattern& pattern = kArpPatterns[mode];
    CSynthHarness h;
    h.live().arpMode = mode;
    h.noteOn(0, kKey);
    // The countdown starts at 0, so the first step lasts one sample; then 882 each (20 ms).
    std::vector<PitchRun> expected = {{kBasePitch + pattern.offsets[0] * 100, 1}};
    // Two rounds, so the wrap back to step 0 is covered too. For a length of 3, steps 1 to 6 take
    // offsets 1, 2, 0, 1, 2, 0.
    const int32_t steps = 2 * pattern.length;
    for (int32_t step = 1; step <= steps; ++step)
        expected.push_back({kBasePitch + pattern.offsets[step % pattern.length] * 100, 882});
    EXPECT_EQ(pitchRuns(h, 1 + steps * 882), expected);
}

// Range leaves out its end value, so the last mode run is kNumArpPatterns - 1.
INSTANTIATE_TEST_SUITE_P(AllPatterns, ArpeggioPattern, testing::Range(0, kNumArpPatterns));

// The pattern test takes its expected pitches from the table itself and cannot notice a wrong
// entry, so this one pins entry 5 by value.
TEST(Arpeggio, Oct2PlaysNoteOctaveUpOctaveDown) {
    EXPECT_EQ(kArpPatterns[5].length, 3);
    EXPECT_EQ(kArpPatterns[5].offsets[1], 12);
    EXPECT_EQ(kArpPatterns[5].offsets[2], -12);
}

TEST(Arpeggio, SwitchingToAShorterPatternRestartsItAtStepZero) {
    CSynthHarness h;
    h.live().arpMode = 2; // MinOct
    h.noteOn(0, kKey);
    // Step 0 takes 1 sample, steps 1 and 2 take 882 each, and 100 more lead into step 3.
    h.render(1 + 2 * 882 + 100); // now within step 3 (+12)
    EXPECT_EQ(h.voice().arpeggiatorState().currentStep(), 3);
    h.live().arpMode = 0; // Minor has three steps
    // Step 3 does not exist in a pattern of steps 0 to 2. One sample is enough to see the restart:
    // it must not wait for the rest of the 882-sample countdown.
    h.render(1);
    EXPECT_EQ(h.voice().oscillatorUnit(0).getPitch(), kBasePitch);
}

TEST(Arpeggio, ZeroSpeedAdvancesEverySample) {
    CSynthHarness h;
    h.live().arpMode = 4; // Octave
    h.live().arpSpeed = 0;
    // The step length in samples is derived from arpSpeed, so the change has to be announced;
    // arpMode is written without that.
    h.announce(SettingsChange::kArpStepLength);
    h.noteOn(0, kKey);
    const std::vector<PitchRun> expected = {
        {kBasePitch, 1}, {kBasePitch + 1200, 1}, {kBasePitch, 1}, {kBasePitch + 1200, 1}};
    EXPECT_EQ(pitchRuns(h, 4), expected);
}

TEST(Arpeggio, StepSamplesFromMilliseconds) {
    // At 44.1 samples per ms, 1 ms gives 44 with the fraction dropped. A negative time counts as
    // 0, and INT32_MAX ms, whose sample count does not fit an int32_t, is held at INT32_MAX.
    const struct {
        VstInt32 ms;
        int32_t samples;
    } cases[] = {{20, 882}, {0, 0}, {500, 22050}, {1, 44}, {-7, 0}, {INT32_MAX, INT32_MAX}};
    CArpeggiator arpeggiator;
    for (const auto& c : cases) {
        arpeggiator.setStepLength(c.ms, 44100.0f);
        EXPECT_EQ(arpeggiator.stepLength(), c.samples) << c.ms;
    }
}

// Only the glide time is announced. The mode flag needs no announcement, as the test that clears
// it before a note relies on.
void enableGlide(CSynthHarness& h, float seconds) {
    h.live().glideMode = true;
    h.live().glideSpeed = seconds;
    h.announce(SettingsChange::kGlideTime);
}

TEST(Glide, FromKey60To72ReachesItsTargetAfter44083Samples) {
    CSynthHarness h;
    enableGlide(h, 1.0f);
    // Applies the announced glide time at once, so the length can be checked before anything is
    // rendered.
    h.engine().takeSettings();
    EXPECT_EQ(h.voice().glideState().lengthInSamples(), 44100.0f);
    h.noteOn(0, 60);
    h.render(16);
    h.noteOn(0, 72);
    // One cent is 16384 units of the step, so the octave is 1200 * 16384 = 19660800. After 44082
    // steps of 446 the glide has covered 19660572 and is just short; the next step passes the
    // target and must end exactly on it.
    h.render(44082);
    EXPECT_EQ(h.voice().glideState().stepPerSample(), 446);
    EXPECT_TRUE(h.voice().glideState().active());
    EXPECT_LT(h.voice().glideState().pitch(), 7500);
    h.render(1);
    EXPECT_FALSE(h.voice().glideState().active());
    EXPECT_EQ(h.voice().glideState().pitch(), 7500);
}

// With no earlier pitch to start from, the first note must sound at its own pitch although glide
// is on.
TEST(Glide, FirstNoteAndNoteWithoutGlideJump) {
    CSynthHarness h;
    enableGlide(h, 1.0f);
    h.noteOn(0, 60);
    h.render(1);
    EXPECT_EQ(h.voice().glideState().pitch(), 6300);
    EXPECT_FALSE(h.voice().glideState().active());
    h.noteOn(0, 72);
    h.render(100);
    EXPECT_TRUE(h.voice().glideState().active());
    // The glide to key 72 is still running here; a note played with glide off must end it and jump
    // to (48 + 3) * 100 = 5100.
    h.live().glideMode = false;
    h.noteOn(0, 48);
    h.render(1);
    EXPECT_FALSE(h.voice().glideState().active());
    EXPECT_EQ(h.voice().glideState().pitch(), 5100);
}

TEST(Glide, NoteOnMidGlideStartsFromThePitchReached) {
    CSynthHarness h;
    enableGlide(h, 1.0f);
    h.noteOn(0, 60);
    h.noteOn(1, 72);
    // The second note acts at sample 1, which leaves 22050 samples of glide, about half the way
    // from 6300 to 7500.
    h.render(22051);
    const int32_t reached = h.voice().glideState().pitch();
    EXPECT_GT(reached, 6300);
    h.noteOn(0, 48);
    h.render(1);
    EXPECT_TRUE(h.voice().glideState().active());
    EXPECT_LT(h.voice().glideState().stepPerSample(), 0);
    // The new glide covers about 1800 cents in 44100 samples, far less than one cent per sample. A
    // start from the old target 7500 or the old note 6300 would fall outside these bounds.
    EXPECT_LE(h.voice().glideState().pitch(), reached);
    EXPECT_GT(h.voice().glideState().pitch(), reached - 5);
}

// A step of 0 would never reach the target, so such a glide has to finish at once. The two keys
// lie one semitone above and below the first note.
class ZeroStepGlide : public testing::TestWithParam<int> {};

TEST_P(ZeroStepGlide, EndsAtOnceOnItsTarget) {
    CSynthHarness h;
    enableGlide(h, 30000.0f); // any interval of a few semitones comes out as step 0
    h.noteOn(0, 60);
    h.noteOn(1, GetParam());
    h.render(2);
    EXPECT_EQ(h.voice().glideState().stepPerSample(), 0);
    EXPECT_FALSE(h.voice().glideState().active());
    EXPECT_EQ(h.voice().glideState().pitch(), (GetParam() + 3) * 100);
}

INSTANTIATE_TEST_SUITE_P(UpAndDown, ZeroStepGlide, testing::Values(61, 59));

TEST(Glide, DegenerateGlideTimesNeverHang) {
    for (float seconds : {0.0f, 1e-6f, -3.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
        CGlide glide;
        glide.setTime(seconds, 44100.0f);
        glide.jumpTo(2300);
        glide.glideTo(10300);
        // Bounded to three steps, so a glide that never arrives fails the checks below instead of
        // looping for ever.
        for (int k = 0; k < 3 && glide.active(); ++k)
            glide.advance();
        EXPECT_FALSE(glide.active()) << seconds;
        EXPECT_EQ(glide.pitch(), 10300) << seconds;
    }
}

// advanceRun over runs of several lengths against advance and pitch() sample by sample: every
// pitch, and the state each run leaves (the glide arriving inside a run, at its end, or not).
TEST(Glide, RunIsAdvanceSampleBySample) {
    struct Case {
        float seconds;
        int32_t from, to;
    };
    const Case cases[] = {{0.01f, 2300, 10300},
                          {0.2f, 9000, 300},
                          {0.003f, 6000, 6001},
                          {0.003f, 6001, 6000},
                          {1e-4f, 300, 13000},
                          {1e-4f, 13000, 300},
                          {30000.0f, 6000, 6100},
                          {0.0f, 4000, 5000},
                          // 64 per sample: the 256th sum is exactly one cent above the target.
                          {504.0f / 44100.0f, 6002, 6000}};
    for (const Case& c : cases) {
        CGlide byRun;
        CGlide bySample;
        for (CGlide* g : {&byRun, &bySample}) {
            g->setTime(c.seconds, 44100.0f);
            g->jumpTo(c.from);
            g->glideTo(c.to);
        }
        // The runs follow on from each other and end at samples 1, 8, 137, 201, 701 and 704. The
        // 0.01 s glide (441 samples) arrives inside the run of 500, the 1e-4 s glides inside the
        // run of 7, and the 0.2 s glide (8820 samples) not at all.
        for (const int n : {1, 7, 129, 64, 500, 3}) {
            std::vector<int32_t> pitch(n);
            byRun.advanceRun(pitch.data(), n);
            for (int k = 0; k < n; ++k) {
                // Once at rest the pitch just repeats, which the rest of a run's array must show
                // as well.
                if (bySample.active())
                    bySample.advance();
                ASSERT_EQ(pitch[k], bySample.pitch()) << c.seconds << " s, sample " << k;
            }
            EXPECT_EQ(byRun.active(), bySample.active()) << c.seconds;
            EXPECT_EQ(byRun.pitch(), bySample.pitch()) << c.seconds;
        }
    }
}

TEST(Ramps, VelocityAndControllerOneTake50Milliseconds) {
    CSynthHarness h;
    h.noteOn(0, kKey, 127);
    h.controller(0, 1, 0);
    // One sample short of 2205: both ramps must still be under way, and the next sample must land
    // on the targets exactly.
    h.render(2204);
    EXPECT_LT(h.voice().velocityState().value(), 1.0f);
    EXPECT_GT(h.voice().controller1State().value(), -1.0f);
    h.render(1);
    EXPECT_EQ(h.voice().velocityState().value(), 1.0f);
    EXPECT_FALSE(h.voice().velocityState().moving());
    EXPECT_EQ(h.voice().controller1State().value(), -1.0f);
    // A second note at velocity 64 moves from 1.0 toward 64/127 over the next 50 ms.
    // (Float steps may land one sample either side of 2205.)
    h.noteOn(0, kKey, 64);
    h.render(2203);
    EXPECT_GT(h.voice().velocityState().value(), 64.0f / 127.0f);
    h.render(4);
    EXPECT_EQ(h.voice().velocityState().value(), 64.0f / 127.0f);
}

// Controller value 127 maps to (127 - 64) / 64 = 63/64. Sent again after 1000 samples, it starts a
// new 50 ms from there; the first ramp alone would have arrived at sample 2205, well before the
// check at 3203.
TEST(Ramps, RepeatedControllerRestartsOnlyWhileMoving) {
    CSynthHarness h;
    h.controller(0, 1, 127);
    h.render(1000);
    h.controller(0, 1, 127);
    h.render(2203);
    EXPECT_LT(h.voice().controller1State().value(), 63.0f / 64.0f);
    h.render(4);
    EXPECT_EQ(h.voice().controller1State().value(), 63.0f / 64.0f);
    // The value is already at the target, so a repeat must not set the ramp moving.
    h.controller(0, 1, 127);
    h.render(1);
    EXPECT_FALSE(h.voice().controller1State().moving());
}

TEST(Ramps, CutoffFallsFromNyquistToZeroIn100Samples) {
    CRamp cutoff;
    cutoff.jumpTo(22050.0f);
    cutoff.moveToward(0.0f, 1.0f / 2205.0f);
    cutoff.advance();
    EXPECT_EQ(cutoff.value(), 22050.0f - 220.5f);
    // 99 steps of 220.5 leave 220.5 above zero, and the hundredth step lands on it.
    cutoff.advanceBy(98);
    EXPECT_GT(cutoff.value(), 0.0f);
    cutoff.advance();
    EXPECT_EQ(cutoff.value(), 0.0f);
    EXPECT_FALSE(cutoff.moving());
    cutoff.moveToward(0.0f, 1.0f / 2205.0f); // already there: at rest
    EXPECT_FALSE(cutoff.moving());
    // A NaN target is ignored: the ramp stays at rest and keeps its value.
    cutoff.moveToward(std::numeric_limits<float>::quiet_NaN(), 1.0f / 2205.0f);
    EXPECT_FALSE(cutoff.moving());
    EXPECT_EQ(cutoff.value(), 0.0f);
}

// A record whose cutoff is NaN leaves the live cutoff NaN; a later "Cutoff" change must still
// set the filter's cutoff instead of ramping from NaN for ever.
TEST(CutoffRamp, ChangeAfterANaNLiveCutoffReachesItsTarget) {
    CSynthHarness h;
    h.loadChangedBank(
        [](SynthProgram* records) { records[2].cutoff = std::numeric_limits<float>::quiet_NaN(); });
    h->setProgram(2);
    h->setParameter(6, 0.5f);
    // Twice the 100 samples that a ramp over the whole cutoff range takes.
    h.render(200);
    // NaN equals nothing, itself included, so this also proves that the parameter change replaced
    // the NaN in the record.
    EXPECT_EQ(h.voice().cutoffState().value(), h.record(2).cutoff);
    EXPECT_FALSE(h.voice().cutoffState().moving());
}

} // namespace
