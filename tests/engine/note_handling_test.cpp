// Monophonic note logic with last-note priority, and the MIDI controllers the engine answers.
#include "tests/engine/synth_harness.h"
#include "units/envelope.h"

#include <gtest/gtest.h>

namespace {

// Plays short sequences of notes and controllers through the harness and then reads the voice's
// state, its samples or the log of parameter changes reported to the host. The note tests show
// that the voice follows the latest key and that only this key can release it. The controller
// tests cover all notes off, the modulation wheel, glide, the cutoff ramp and the controllers tied
// to parameters. Events are queued with a sample offset and take effect only in the next render,
// so the checks come after a render call.
constexpr int kKeyA = 60;
constexpr int kKeyB = 64;

// The default modulation envelope releases in 0 s, so only the amplifier shows the release.
bool releasing(CSynthHarness& h) {
    // True only while the release is running: a voice that has faded out completely is in kIdle
    // and gives false.
    return h.voice().ampEnvelopeUnit().getStage() == CEnvelope::kRelease;
}

struct PriorityCase {
    const char* name;
    std::vector<std::pair<int, int>> notes; // (key, velocity; 0 = release)
    // A released voice keeps its key number, so this stays at the last key played even where
    // released is true.
    int currentNote;
    bool released;
};

class NotePriority : public testing::TestWithParam<PriorityCase> {};

TEST_P(NotePriority, OnlyTheSoundingKeyReleases) {
    CSynthHarness h;
    for (auto [key, velocity] : GetParam().notes) {
        if (velocity > 0)
            h.noteOn(0, key, velocity);
        else
            h.noteOff(0, key);
        // Rendering after each event gives it a block of its own, and 32 frames are short enough
        // for a release to be still running at the check.
        h.render(32);
    }
    EXPECT_EQ(h.voice().note(), GetParam().currentNote);
    EXPECT_EQ(releasing(h), GetParam().released);
}

// No list of held keys is kept: a release counts only if its key equals the sounding one. After A
// and B the voice is on 64, so letting go of 60 does nothing, and letting go of 64 starts the
// release although 60 is still down.
INSTANTIATE_TEST_SUITE_P(
    Keys, NotePriority,
    testing::Values(
        PriorityCase{"BTakesOverReleasingAChangesNothing",
                     {{kKeyA, 100}, {kKeyB, 100}, {kKeyA, 0}},
                     kKeyB,
                     false},
        PriorityCase{"ReleasingBReleasesTheVoice",
                     {{kKeyA, 100}, {kKeyB, 100}, {kKeyA, 0}, {kKeyB, 0}},
                     kKeyB,
                     true},
        PriorityCase{"ReleasingBWhileAIsHeldDoesNotReturnToA",
                     {{kKeyA, 100}, {kKeyB, 100}, {kKeyB, 0}},
                     kKeyB,
                     true},
        PriorityCase{"OffForAnotherKeyChangesNothing", {{kKeyA, 100}, {kKeyB, 0}}, kKeyA, false}),
    [](const testing::TestParamInfo<PriorityCase>& info) { return info.param.name; });

TEST(NoteHandling, VelocityZeroNoteOnIsANoteOff) {
    CSynthHarness h;
    h.noteOn(0, kKeyA);
    // Key B is not sounding, so read as a note off this does nothing; read as a note on it would
    // take over the voice.
    h.queue(10, 0x90, kKeyB, 0);
    h.render(32);
    EXPECT_FALSE(releasing(h));
    h.queue(0, 0x95, kKeyA, 0); // any channel
    h.render(32);
    EXPECT_TRUE(releasing(h));
}

TEST(NoteHandling, ReleasedVoiceKeepsRunningAndFadesOut) {
    CSynthHarness h;
    h.live().ampEnvelope.release = 0.01f;
    h.announce(SettingsChange::kEnvelopeTimes);
    h.noteOn(0, kKeyA);
    // At 44100 Hz the release of 0.01 s lasts 441 samples, so it ends near sample 2441: sample
    // 2100 lies inside the fade and sample 4000 well after it.
    h.noteOff(2000, kKeyA);
    h.render(4096);
    EXPECT_EQ(h.voice().note(), kKeyA);
    EXPECT_NE(h.left[2100], 0.0f);
    EXPECT_EQ(h.left[4000], 0.0f);
    EXPECT_EQ(h.voice().ampEnvelopeUnit().getStage(), CEnvelope::kIdle);
}

TEST(Controllers, AllNotesOffSilencesAtOnceAndTheNextNoteDoesNotGlide) {
    CSynthHarness h;
    h.live().glideMode = true;
    h.noteOn(0, kKeyA);
    h.controller(100, 123, 0);
    h.render(256);
    EXPECT_EQ(h.voice().note(), -1);
    // The silence has to begin exactly at the controller's offset, with no release tail.
    for (int i = 100; i < 256; ++i)
        ASSERT_EQ(h.left[i], 0.0f) << i;
    h.noteOn(0, kKeyB);
    h.render(1);
    // With glide on, a second note would normally slide from the first. All notes off has cleared
    // the note to -1, so the pitch stands at (64 + 3) x 100 = 6700 from the first sample.
    EXPECT_FALSE(h.voice().glideState().active());
    EXPECT_EQ(h.voice().glideState().pitch(), (kKeyB + 3) * 100);
}

TEST(Controllers, ModulationWheelSetsTheControllerOneTarget) {
    const struct {
        int value;
        float target;
    } cases[] = {{64, 0.0f}, {0, -1.0f}, {127, 63.0f / 64.0f}, {96, 0.5f}};
    // The target is (value - 64) / 64: 96 gives 32 / 64 = 0.5 and 0 gives -1, while 127 stops at
    // 63 / 64, just short of 1.
    for (const auto& c : cases) {
        CSynthHarness h;
        h.controller(0, 1, c.value);
        h.render(1);
        EXPECT_EQ(h.voice().controller1State().target(), c.target) << c.value;
    }
}

struct ParameterController {
    int controller;
    VstInt32 parameter;
};

class ControllerToParameter : public testing::TestWithParam<ParameterController> {};

TEST_P(ControllerToParameter, SetsTheParameterAndTellsTheHost) {
    const ParameterController c = GetParam();
    CSynthHarness h(true);
    const int value = 51;
    h.controller(0, c.controller, value);
    h.render(4);
    const float expected = static_cast<float>(value) / 127.0f;
    // 51 / 127 is about 0.4016. Neighbouring controller values are about 0.0079 apart, so the
    // tolerance of 0.002 still tells them apart, while the host must receive the exact quotient.
    EXPECT_NEAR(h->getParameter(c.parameter), expected, 0.002f);
    // One controller event gives one report; the assertion also guards the indexing below against
    // an empty log.
    ASSERT_EQ(CSynthHarness::automation().size(), 1u);
    EXPECT_EQ(CSynthHarness::automation()[0].index, c.parameter);
    EXPECT_EQ(CSynthHarness::automation()[0].value, expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, ControllerToParameter,
                         testing::Values(ParameterController{5, 9}, ParameterController{7, 0},
                                         ParameterController{8, 1}, ParameterController{75, 6},
                                         ParameterController{76, 7}, ParameterController{80, 49},
                                         ParameterController{81, 53}, ParameterController{82, 57},
                                         ParameterController{83, 61}));

TEST(Controllers, UnlistedControllersAreIgnored) {
    CSynthHarness h(true);
    // Several of these numbers sit right beside handled ones, such as 64 and 66 around 65, or 74
    // and 77 around 75 and 76, to catch a range taken one too wide.
    for (int number : {0, 2, 64, 66, 74, 77, 84, 120, 127})
        h.controller(0, number, 100);
    h.render(4);
    EXPECT_TRUE(CSynthHarness::automation().empty());
    EXPECT_EQ(h.voice().controller1State().target(), 0.0f);
}

TEST(Controllers, CutoffControllerMovesTheCutoffThroughItsRamp) {
    CSynthHarness h;
    h.controller(0, 75, 0);
    h.render(1);
    // After one frame the target is already lower but the value is still on its way; 200 frames
    // later it must rest on exactly 0 with the ramp finished.
    EXPECT_TRUE(h.voice().cutoffState().moving());
    EXPECT_LT(h.voice().cutoffState().target(), h.voice().cutoffState().value());
    EXPECT_GT(h.voice().cutoffState().value(), 0.0f);
    h.render(200);
    EXPECT_EQ(h.voice().cutoffState().value(), 0.0f);
    EXPECT_FALSE(h.voice().cutoffState().moving());
}

TEST(Controllers, SustainPedalSwitchesGlideAndEndsARunningGlideOnItsTarget) {
    CSynthHarness h(true);
    // A value of 1 is enough to switch glide on, and the host is told 1.0, not 1 / 127.
    h.controller(0, 65, 1);
    h.render(1);
    EXPECT_TRUE(h.live().glideMode);
    h.noteOn(0, kKeyA);
    h.noteOn(10, kKeyA + 12);
    h.render(100);
    EXPECT_TRUE(h.voice().glideState().active());
    // The glide runs from (60 + 3) x 100 = 6300 to (72 + 3) x 100 = 7500 and is still below its
    // target after 100 frames. Switching glide off must jump to 7500 rather than stop part way.
    EXPECT_LT(h.voice().glideState().pitch(), (kKeyA + 15) * 100);
    h.controller(0, 65, 0);
    h.render(1);
    EXPECT_FALSE(h.voice().glideState().active());
    EXPECT_EQ(h.voice().glideState().pitch(), (kKeyA + 15) * 100);
    EXPECT_FALSE(h.live().glideMode);
    const auto& log = CSynthHarness::automation();
    // Two entries, one for each use of the controller; the notes and the glide itself report
    // nothing.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].index, 8);
    EXPECT_EQ(log[0].value, 1.0f);
    EXPECT_EQ(log[1].value, 0.0f);
}

} // namespace
