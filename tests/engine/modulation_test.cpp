// The modulation matrix, checked by its audible result: a modulated voice renders exactly the
// samples of an unmodulated voice whose settings hold the bounded working values.
#include "engine/modulation_matrix.h"
#include "tests/engine/synth_harness.h"
#include "units/lfo.h"
#include "units/oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Checks modulation by demanding exact agreement with a simpler way to the same result. The table
// cases render one note twice through renderNote, once with slots filled by route and once with
// the expected values written straight into the settings, and compare the samples. A second group
// feeds applyOverRun whole arrays of source values and compares its output with apply called
// sample by sample, after stepsFitIn32Bits has confirmed that the integer steps fit. The remaining
// tests read the voice's LFO and oscillators after a render, or probe the limit that
// stepsFitIn32Bits enforces.
constexpr int kKey = 57;
constexpr int kFrames = 1024;

using Setup = std::function<void(CSynthHarness&)>;

// Renders a note at velocity 127 with "Vel." already at 1, so the source is exactly 1 from the
// first sample on: an earlier note at 127 has moved it there, and all notes off ended that note.
std::vector<float> renderNote(const Setup& setup) {
    CSynthHarness h;
    // A pulse wave makes the pulse width audible, so the same note can also serve the pulse-width
    // case.
    h.setAllWaves(COscillator::kPulse);
    h.noteOn(0, kKey, 127);
    h.render(2205); // the velocity ramp's 50 ms
    // The settings change only after the velocity ramp, so both renders of a case share the same
    // history up to here and differ only by their setup.
    setup(h);
    // Both events sit at offset 0 and are handled in the order queued: the old note ends first,
    // then the new one starts under the new settings.
    h.controller(0, 123, 0);
    h.noteOn(0, kKey, 127);
    h.render(kFrames);
    // Left is followed by right, so a panning error shows even where one channel alone would
    // match.
    std::vector<float> both = h.left;
    both.insert(both.end(), h.right.begin(), h.right.end());
    return both;
}

// Velocity is the default source because renderNote holds it at exactly 1, which leaves amount x
// multiply as the whole step. For volume, 100 x 10 adds 1.0, so one unit of that product is worth
// 0.001.
void route(CSynthHarness& s, int slot, int destination, float amount, float multiply,
           int source = kSourceVelocity) {
    s.live().mod[slot] = {source, destination, amount, multiply};
}

// The two setups run on separate harnesses. The second holds the values the slots should arrive at
// after scaling and bounding, so a wrong scale, bound or slot order shows up as different samples.
struct ModCase {
    const char* name;
    Setup modulated;
    Setup equivalent;
};

class ModulationMatrix : public testing::TestWithParam<ModCase> {};

TEST_P(ModulationMatrix, SoundsLikeTheBoundedWorkingValue) {
    const std::vector<float> modulated = renderNote(GetParam().modulated);
    const std::vector<float> equivalent = renderNote(GetParam().equivalent);
    // Equality without a tolerance: the modulated path has to reach the very same working value,
    // not one close to it.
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
                    // Three steps of -10000 bring a starting cutoff of up to 30000 Hz down to 0,
                    // where the bound holds it, and the last slot then adds 100 x 50 = 5000.
                    // Without the bound after each slot the result would lie 25000 below the
                    // start.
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
                    // 50 x 10 = 500 raises the resonance by 0.5, while -100 x 100 pushes the
                    // filter parameter far past its lower bound, so it stops at -1.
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
                    // The amounts are large enough to be heard if a slot were applied by mistake.
                    // Source 6 lies just past the five real sources, and destinations 16 and -1
                    // lie outside the valid range on either side, so the render must equal that of
                    // untouched settings.
                    route(s, 0, kDestVolume, 100, 100, kSourceNone);
                    route(s, 1, kDestVolume, 100, 100, 6);
                    route(s, 2, 16, 100, 100);
                    route(s, 3, -1, 100, 100);
                },
                [](CSynthHarness&) {}}),
    [](const testing::TestParamInfo<ModCase>& info) { return info.param.name; });

// A step of -100 x 100 drives the speed far below zero. The increment must still be 1, because
// with 0 the LFO would stand still.
TEST(ModulationMatrix, LfoSpeedPushedBelowZeroRunsAtTheFloor) {
    CSynthHarness h;
    route(h, 0, kDestLfoSpeed, -100, 100);
    h.noteOn(0, kKey, 127);
    // 4096 frames outlast the 2205 of the velocity ramp, so the source has reached 1 and the full
    // negative step applies when the speed is read.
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
    // Pitch is counted in cents with an offset of three semitones: key 57 gives (57 + 3) x 100 =
    // 6000, and the LFO raises it to 6050.
    EXPECT_EQ(h.voice().oscillatorUnit(0).getPitch(), (kKey + 3) * 100 + 50);
}

TEST(ModulationMatrix, NaNAndHugeAmountsStayBounded) {
    CSynthHarness h;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 3e38f;
    // 3e38 x 3e38 is beyond the float range, so these products become infinite, and an infinity or
    // NaN converted to an integer without a bound would have no defined result.
    route(h, 0, kDestPitch, huge, huge);
    route(h, 1, kDestPulseWidth2, -huge, huge);
    route(h, 2, kDestVolume, nan, 1);
    route(h, 3, kDestPitch3, nan, nan);
    h.noteOn(0, kKey, 127);
    h.render(256);
    for (int j = 0; j < CVoice::kNumOscillators; ++j) {
        EXPECT_GE(h.voice().oscillatorUnit(j).getPitch(), 0);
        // 14399 is one cent below 144 semitones, the top of the accepted pitch range.
        EXPECT_LE(h.voice().oscillatorUnit(j).getPitch(), 14399);
    }
    // The huge negative step must end on the lower bound of the width.
    EXPECT_EQ(h.voice().oscillatorUnit(1).getPulseWidth(), 0);
    for (float sample : h.left)
        EXPECT_EQ(sample, 0.0f); // the NaN volume is bounded to 0
}

// applyOverRun gives, sample by sample, the working values apply gives for that sample's
// sources: levels bounded slot by slot, the first sample's filter values, pitch and pulse-width
// steps rounded four lanes at a time (ties, signed zeros, tiny and NaN values, steps at the
// 32-bit limit) and in the tail after the last whole group of four.
struct RunSlotsCase {
    const char* name;
    ModulationSlot slots[EngineSettings::kNumModSlots];
};

class ModulationOverRun : public testing::TestWithParam<RunSlotsCase> {};

TEST_P(ModulationOverRun, GivesTheWorkingValuesOfEachSample) {
    // 129 is 32 groups of four plus a tail of one sample. The shorter run of 7 below gives one
    // group and a tail of three.
    constexpr int kRun = 129;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Several values aim at rounding: with a slot of 100 x 100, 5e-5 gives a pitch step of about
    // 0.5 and 1.5e-4 one of about 1.5. 1e-40 is smaller than the smallest normal float.
    const float edges[] = {0.0f,   -0.0f,       1.0f,         -1.0f,       0.5f,          -0.5f,
                           5e-5f,  -5e-5f,      1.5e-4f,      7.62939e-5f, -7.62939e-5f,  nan,
                           1e-40f, 0.99999994f, -0.99999994f, 0.0125f,     3.0517578e-05f};
    float values[kNumModSources][kRun];
    uint32_t seed = 12345;
    for (int source = 1; source < kNumModSources; ++source)
        for (int k = 0; k < kRun; ++k) {
            // The edge values at every lane position (each source shifted), then values from
            // -1 to 1.
            const int at = k + 3 * source;
            // The fixed seed makes the values repeatable. The shift leaves 24 bits, which a float
            // holds exactly; dividing by 2^23 gives 0 to just under 2, and subtracting 1 gives -1
            // to just under 1.
            seed = seed * 1664525u + 1013904223u;
            values[source][k] =
                at < 4 * 17 ? edges[at % 17] : static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        }
    // Index 0 stands for no source and has no samples, so a slot without a source has to be
    // skipped before its array is read.
    const float* const sources[kNumModSources] = {nullptr,   values[1], values[2],
                                                  values[3], values[4], values[5]};
    const ModulationSlot(&slots)[EngineSettings::kNumModSlots] = GetParam().slots;
    const CModulationMatrix matrix(slots);
    // These are the largest magnitudes the sources can take; both the edge values and the
    // generated ones stay within 1.
    const float bounds[kNumModSources] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    constexpr float kNyquist = 22050.0f;
    const int32_t widthBase[3] = {0, 32768, 65536};
    // This is the precondition of applyOverRun: its pitch and width steps are kept in 32-bit
    // integers, so a case that does not fit would prove nothing.
    ASSERT_TRUE(matrix.stepsFitIn32Bits(bounds, widthBase));
    for (int n : {kRun, 7}) {
        ModRunValues<kRun> r;
        for (int k = 0; k < n; ++k) {
            // The run works in place on these arrays, so they must hold the unmodulated values
            // first. Pitch starts at 0 and therefore ends up holding only the sum of the steps.
            r.volume[k] = 0.8f;
            r.panning[k] = 0.5f;
            for (int j = 0; j < 3; ++j) {
                r.oscVolume[j][k] = 1.0f;
                r.pitch[j][k] = 0;
            }
        }
        // The filter takes one value for the whole run, hence single fields here where the levels
        // have arrays.
        r.cutoff = 1000.0f;
        r.resonance = 0.4f;
        r.filterParam = 0.1f;
        for (int j = 0; j < 3; ++j) {
            r.pulseWidthBase[j] = widthBase[j];
            // The flag tells whether a slot moved this width. If it stays false, the width array
            // is not looked at below.
            r.pulseWidthSet[j] = false;
        }
        matrix.applyOverRun(sources, kNyquist, r, n);
        for (int k = 0; k < n; ++k) {
            // A fresh set of base values for each sample, so that no step carries over from the
            // sample before.
            ModWorkingValues w{};
            w.volume = 0.8f;
            w.panning = 0.5f;
            w.cutoff = 1000.0f;
            w.resonance = 0.4f;
            w.filterParam = 0.1f;
            for (int j = 0; j < 3; ++j) {
                w.oscVolume[j] = 1.0f;
                w.pulseWidth[j] = widthBase[j];
            }
            const float in[kNumModSources] = {0.0f,         values[1][k], values[2][k],
                                              values[3][k], values[4][k], values[5][k]};
            matrix.apply(in, kNyquist, w);
            // Comparing bits tells 0.0 from -0.0 and lets a NaN match an identical NaN; operator==
            // would do the opposite in both cases.
            auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
            ASSERT_TRUE(sameBits(r.volume[k], w.volume)) << "sample " << k << " of " << n;
            ASSERT_TRUE(sameBits(r.panning[k], w.panning)) << "sample " << k << " of " << n;
            for (int j = 0; j < 3; ++j) {
                ASSERT_TRUE(sameBits(r.oscVolume[j][k], w.oscVolume[j])) << j << " at " << k;
                // apply keeps the shift common to all oscillators in fine and the separate ones in
                // pitch, whereas the run stores their sum for each oscillator.
                ASSERT_EQ(r.pitch[j][k], w.pitch[j] + w.fine) << j << " at " << k << " of " << n;
                ASSERT_EQ(r.pulseWidthSet[j], w.pulseWidthSet[j]) << j;
                if (w.pulseWidthSet[j]) {
                    ASSERT_EQ(r.pulseWidth[j][k], w.pulseWidth[j]) << j << " at " << k;
                }
            }
            if (k == 0) {
                EXPECT_TRUE(sameBits(r.cutoff, w.cutoff));
                EXPECT_TRUE(sameBits(r.resonance, w.resonance));
                EXPECT_TRUE(sameBits(r.filterParam, w.filterParam));
            }
        }
    }
}

// 2^28, the largest step that fits: 16384 x 16384, or 4096 x 10000 scaled by 6.5536.
constexpr float kStepLimitRoot = 16384.0f;

// The third case sends +2^28 to oscillator 3 and -2^28 to all oscillators, so steps at the limit
// also meet in one sum. The last one mixes a width at the limit with slots that must be skipped.
INSTANTIATE_TEST_SUITE_P(
    Slots, ModulationOverRun,
    testing::Values(RunSlotsCase{"PitchesAndPulseWidths",
                                 {{kSourceLfo, kDestPitch, 100.0f, 100.0f},
                                  {kSourceModEnvelope, kDestPitch2, -35.0f, 2.0f},
                                  {kSourceVelocity, kDestPulseWidth1, 100.0f, 100.0f},
                                  {kSourceLfoTimesEnvelope, kDestPulseWidth1, -50.0f, 3.0f}}},
                    RunSlotsCase{"LevelsBoundedSlotBySlot",
                                 {{kSourceVelocity, kDestVolume, 100.0f, 100.0f},
                                  {kSourceCtrl1, kDestPanning, -70.0f, 20.0f},
                                  {kSourceModEnvelope, kDestOscVolume2, 100.0f, 100.0f},
                                  {kSourceLfo, kDestOscVolume2, -100.0f, 60.0f}}},
                    RunSlotsCase{"FilterValuesAndStepsAtTheLimit",
                                 {{kSourceLfo, kDestCutoff, 100.0f, 100.0f},
                                  {kSourceModEnvelope, kDestResonance, -60.0f, 20.0f},
                                  {kSourceVelocity, kDestPitch3, kStepLimitRoot, kStepLimitRoot},
                                  {kSourceCtrl1, kDestPitch, -kStepLimitRoot, kStepLimitRoot}}},
                    RunSlotsCase{"PulseWidthAtTheLimitAndSlotsThatDoNothing",
                                 {{kSourceLfo, kDestPulseWidth3, 4096.0f, 10000.0f},
                                  {kSourceNone, kDestPitch, 100.0f, 100.0f},
                                  {kSourceVelocity, 16, 100.0f, 100.0f},
                                  {kSourceCtrl1, kDestFilterParam, 100.0f, 30.0f}}}),
    [](const testing::TestParamInfo<RunSlotsCase>& info) { return info.param.name; });

// A step that could overflow 32 bits in a run's arrays does not fit; the bound of each source
// and the base of each pulse width count.
TEST(ModulationMatrix, StepsBeyondTheLimitDoNotFit) {
    struct Case {
        ModulationSlot slot;
        float velocityBound;
        bool fits;
        int32_t widthBase = 65536;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 3e38f;
    // The limit leaves room for sums: four steps of 2^28 make 2^30, and with a base below 2^30 the
    // total stays under 2^31. Hence a base of 2^30 - 1 fits and 2^30 does not. For widths, 4096 x
    // 10001 x 6.5536 is about 268462300, just over 2^28 = 268435456. A NaN anywhere in the product
    // must count as not fitting.
    const Case cases[] = {
        {{kSourceVelocity, kDestPitch, kStepLimitRoot, kStepLimitRoot}, 1.0f, true},
        {{kSourceVelocity, kDestPitch, kStepLimitRoot, kStepLimitRoot}, 1.01f, false},
        {{kSourceVelocity, kDestPitch1, -kStepLimitRoot, -kStepLimitRoot * 1.01f}, 1.0f, false},
        {{kSourceVelocity, kDestPulseWidth2, 4096.0f, 10000.0f}, 1.0f, true},
        {{kSourceVelocity, kDestPulseWidth2, 4096.0f, 10001.0f}, 1.0f, false},
        {{kSourceVelocity, kDestPitch3, huge, huge}, 1.0f, false},
        {{kSourceVelocity, kDestPitch, nan, 1.0f}, 1.0f, false},
        {{kSourceVelocity, kDestPitch, 100.0f, 100.0f}, nan, false},
        {{kSourceVelocity, kDestPulseWidth2, 100.0f, 100.0f}, 1.0f, true, (1 << 30) - 1},
        {{kSourceVelocity, kDestPulseWidth2, 100.0f, 100.0f}, 1.0f, false, 1 << 30},
        {{kSourceVelocity, kDestPulseWidth2, 100.0f, 100.0f}, 1.0f, false, INT32_MIN},
        {{kSourceVelocity, kDestPitch2, 100.0f, 100.0f}, 1.0f, true, INT32_MAX}, // no width
        {{kSourceVelocity, kDestVolume, huge, huge}, 1.0f, true},                // not a step
        {{kSourceNone, kDestPitch, huge, huge}, 1.0f, true},
    };
    for (const Case& c : cases) {
        // Only the first slot is given; the others are filled from empty braces, so the result
        // depends on c.slot alone.
        const ModulationSlot slots[EngineSettings::kNumModSlots] = {c.slot};
        const float bounds[kNumModSources] = {0.0f, c.velocityBound, 1.0f, 1.0f, 1.0f, 1.0f};
        // All three widths share the base, so it counts whichever width the slot addresses, and
        // must not count for a slot that addresses none.
        const int32_t widthBases[3] = {c.widthBase, c.widthBase, c.widthBase};
        EXPECT_EQ(CModulationMatrix(slots).stepsFitIn32Bits(bounds, widthBases), c.fits)
            << c.slot.amount << " x " << c.slot.multiply << ", bound " << c.velocityBound
            << ", width base " << c.widthBase;
    }
}

} // namespace
