// The modulation matrix, checked by its audible result: a modulated voice renders exactly the
// samples of an unmodulated voice whose settings hold the bounded working values.
#include "engine/modulation_matrix.h"
#include "tests/engine/synth_harness.h"
#include "units/lfo.h"
#include "units/oscillator.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kKey = 57;
constexpr int kFrames = 1024;

using Setup = std::function<void(CSynthHarness&)>;

// Renders a note at velocity 127 with "Vel." already at 1, so the source is exactly 1 from the
// first sample on: an earlier note at 127 has moved it there, and all notes off ended that note.
std::vector<float> renderNote(const Setup& setup) {
    CSynthHarness h;
    h.setAllWaves(COscillator::kPulse);
    h.noteOn(0, kKey, 127);
    h.render(2205); // the velocity ramp's 50 ms
    setup(h);
    h.controller(0, 123, 0);
    h.noteOn(0, kKey, 127);
    h.render(kFrames);
    std::vector<float> both = h.left;
    both.insert(both.end(), h.right.begin(), h.right.end());
    return both;
}

void route(CSynthHarness& s, int slot, int destination, float amount, float multiply,
           int source = kSourceVelocity) {
    s.live().mod[slot] = {source, destination, amount, multiply};
}

struct ModCase {
    const char* name;
    Setup modulated;
    Setup equivalent;
};

class ModulationMatrix : public testing::TestWithParam<ModCase> {};

TEST_P(ModulationMatrix, SoundsLikeTheBoundedWorkingValue) {
    const std::vector<float> modulated = renderNote(GetParam().modulated);
    const std::vector<float> equivalent = renderNote(GetParam().equivalent);
    EXPECT_EQ(modulated, equivalent);
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, ModulationMatrix,
    testing::Values(
        // -20 x 100 takes 1.0 to -1.0, bounded to 0; +5 x 100 then gives 0.5 (a sum would give 0).
        ModCase{"TwoVolumeSlotsClampSlotBySlot",
                [](CSynthHarness& s) {
                    route(s, 0, kDestVolume, -20, 100);
                    route(s, 1, kDestVolume, 5, 100);
                },
                [](CSynthHarness& s) { s.live().volume = 0.5f; }},
        ModCase{"VelocityAddsOneToVolume",
                [](CSynthHarness& s) { route(s, 2, kDestVolume, 100, 10); },
                [](CSynthHarness& s) { s.live().volume = 2.0f; }},
        ModCase{"PanningBoundedToOne", [](CSynthHarness& s) { route(s, 0, kDestPanning, 100, 10); },
                [](CSynthHarness& s) { s.live().panning = 1.0f; }},
        ModCase{"PitchMovesEveryOscillator",
                [](CSynthHarness& s) { route(s, 3, kDestPitch, 100, 1); },
                [](CSynthHarness& s) { s.live().fine = 100; }},
        ModCase{"PitchTwoMovesOnlyOscillatorTwo",
                [](CSynthHarness& s) { route(s, 0, kDestPitch2, -35, 2); },
                [](CSynthHarness& s) { s.live().osc[1].fine = -70; }},
        ModCase{"OscillatorVolumeBoundedToTen",
                [](CSynthHarness& s) { route(s, 0, kDestOscVolume3, 100, 100); },
                [](CSynthHarness& s) { s.live().osc[2].volume = 10.0f; }},
        ModCase{"PulseWidthBoundedWhenApplied",
                [](CSynthHarness& s) { route(s, 0, kDestPulseWidth1, 100, 100); },
                [](CSynthHarness& s) { s.live().osc[0].pulseWidth = 65535; }},
        ModCase{"CutoffBoundedToZero",
                [](CSynthHarness& s) {
                    s.live().filterType = 4;
                    route(s, 0, kDestCutoff, -100, 100);
                    route(s, 1, kDestCutoff, -100, 100);
                    route(s, 2, kDestCutoff, -100, 100);
                    route(s, 3, kDestCutoff, 100, 50);
                },
                [](CSynthHarness& s) {
                    s.live().filterType = 4;
                    s.setPlayingCutoff(5000.0f);
                }},
        ModCase{"ResonanceAndFilterParameter",
                [](CSynthHarness& s) {
                    s.live().filterType = 5;
                    s.setPlayingCutoff(3000.0f);
                    route(s, 0, kDestResonance, 50, 10);
                    route(s, 1, kDestFilterParam, -100, 100);
                },
                [](CSynthHarness& s) {
                    s.live().filterType = 5;
                    s.setPlayingCutoff(3000.0f);
                    s.live().resonance = 0.5f;
                    s.live().filterParam = -1.0f;
                }},
        ModCase{"SourceNoneAndOutOfRangeIndicesDoNothing",
                [](CSynthHarness& s) {
                    route(s, 0, kDestVolume, 100, 100, kSourceNone);
                    route(s, 1, kDestVolume, 100, 100, 6);
                    route(s, 2, 16, 100, 100);
                    route(s, 3, -1, 100, 100);
                },
                [](CSynthHarness&) {}}),
    [](const testing::TestParamInfo<ModCase>& info) { return info.param.name; });

TEST(ModulationMatrix, LfoSpeedPushedBelowZeroRunsAtTheFloor) {
    CSynthHarness h;
    route(h, 0, kDestLfoSpeed, -100, 100);
    h.noteOn(0, kKey, 127);
    h.render(4096);
    EXPECT_EQ(h.voice().lfoUnit().getSpeed(), CLfo::kMinSpeed);
    EXPECT_EQ(h.voice().lfoUnit().getIncrement(), 1);
}

TEST(ModulationMatrix, LfoToPitchAddsHalfTheAmountAtHalfOutput) {
    // A square LFO at +1 (second half of its period) with amount 50: +50 cents.
    CSynthHarness h;
    h.live().lfoWave = CLfo::kPulse;
    h.live().lfoPulseWidth = 0;
    route(h, 0, kDestPitch, 50, 1, kSourceLfo);
    h.noteOn(0, kKey);
    h.render(1);
    EXPECT_EQ(h.voice().oscillatorUnit(0).getPitch(), (kKey + 3) * 100 + 50);
}

TEST(ModulationMatrix, NaNAndHugeAmountsStayBounded) {
    CSynthHarness h;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 3e38f;
    route(h, 0, kDestPitch, huge, huge);
    route(h, 1, kDestPulseWidth2, -huge, huge);
    route(h, 2, kDestVolume, nan, 1);
    route(h, 3, kDestPitch3, nan, nan);
    h.noteOn(0, kKey, 127);
    h.render(256);
    for (int j = 0; j < CVoice::kNumOscillators; ++j) {
        EXPECT_GE(h.voice().oscillatorUnit(j).getPitch(), 0);
        EXPECT_LE(h.voice().oscillatorUnit(j).getPitch(), 14399);
    }
    EXPECT_EQ(h.voice().oscillatorUnit(1).getPulseWidth(), 0);
    for (float sample : h.left)
        EXPECT_EQ(sample, 0.0f); // the NaN volume is bounded to 0
}

} // namespace
