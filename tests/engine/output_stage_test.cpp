// The mixer, ring modulation, panning, replacing and accumulating output, pitch bounds, hard
// sync and the floating-point mode around a block.
#include "tests/engine/synth_harness.h"
#include "units/envelope.h"
#include "units/oscillator.h"
#include "units/synth_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <xmmintrin.h>

namespace {

constexpr int kKey = 69;

// An amplifier envelope that rises in 221 samples (the shortest attack) and holds full level.
void flatEnvelope(CSynthHarness& s) {
    s.live().ampEnvelope.attack = 0.0f;
    s.live().ampEnvelope.hold = 0.0f;
    s.live().ampEnvelope.decay = 0.0f;
    s.live().ampEnvelope.sustain = 1.0f;
    s.announce(SettingsChange::kEnvelopeTimes);
}

struct MixCase {
    const char* name;
    float volumes[3];
    bool ring[3];
    float panning;
};

class Mixer : public testing::TestWithParam<MixCase> {};

// The voice against oscillators rendered by hand: each output, ring-multiplied by the raw
// output of the next, scaled by its volume and bounded to +-2, summed and scaled by 0.333333.
TEST_P(Mixer, MatchesTheMixOfTheRawOscillators) {
    const MixCase& c = GetParam();
    CSynthHarness h;
    flatEnvelope(h);
    h.live().panning = c.panning;
    const int waves[3] = {COscillator::kSaw, COscillator::kSine, COscillator::kPulse};
    const CSynthTablesHandle tables(44100.0f);
    COscillator reference[3] = {COscillator(*tables), COscillator(*tables), COscillator(*tables)};
    CEnvelope envelope;
    envelope.setTimes(0.0f, 0.0f, 0.0f, 1.0f, 0.5f);
    envelope.noteOn();
    for (int j = 0; j < 3; ++j) {
        h.live().osc[j].wave = waves[j];
        h.live().osc[j].volume = c.volumes[j];
        h.live().ring[j] = c.ring[j];
        reference[j].setWave(waves[j]);
    }
    h.noteOn(0, kKey);
    h.render(512);
    for (int i = 0; i < 512; ++i) {
        float out[3];
        for (int j = 0; j < 3; ++j) {
            reference[j].setPitch((kKey + 3) * 100 + h.live().osc[j].coarse * 100);
            out[j] = reference[j].render();
        }
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j) {
            float x = c.ring[j] ? out[j] * out[(j + 1) % 3] : out[j];
            x = std::clamp(x * c.volumes[j], -2.0f, 2.0f);
            sum += x;
        }
        const float voice = sum * 0.333333f * envelope.process();
        ASSERT_EQ(h.left[i], (1.0f - c.panning) * voice) << i;
        ASSERT_EQ(h.right[i], c.panning * voice) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Mixer,
    testing::Values(
        MixCase{"Plain", {1, 1, 1}, {false, false, false}, 0.5f},
        MixCase{"RingOfOscillatorThreeUsesOscillatorOne", {0, 0, 1}, {false, false, true}, 0.5f},
        MixCase{"RingOnAll", {1, 0.5f, 2}, {true, true, true}, 0.3f},
        MixCase{"LoudOscillatorsBoundedToTwo", {5, 5, 5}, {false, false, false}, 0.5f},
        MixCase{"HardLeft", {1, 1, 1}, {false, false, false}, 0.0f},
        MixCase{"HardRight", {1, 1, 1}, {false, true, false}, 1.0f}),
    [](const testing::TestParamInfo<MixCase>& info) { return info.param.name; });

TEST(Mixer, ThreeFullScaleOscillatorsAtVolumeFiveGiveTwiceThreeTimes0333333) {
    CSynthHarness h;
    flatEnvelope(h);
    h.setAllWaves(COscillator::kPulse);
    for (OscillatorSettings& osc : h.live().osc)
        osc.volume = 5.0f;
    h.live().panning = 1.0f;
    h.noteOn(0, 45);
    h.render(4096); // past the attack
    const float peak = *std::max_element(h.right.begin(), h.right.end());
    EXPECT_EQ(peak, 6.0f * 0.333333f);
}

TEST(OutputStage, SilentBeforeTheFirstNoteReplacingWritesZerosAccumulatingAddsNothing) {
    CSynthHarness h;
    std::vector<float> left(64, 0.25f), right(64, -0.5f);
    float* outputs[2] = {left.data(), right.data()};
    h->process(nullptr, outputs, 64);
    EXPECT_EQ(left, std::vector<float>(64, 0.25f));
    EXPECT_EQ(right, std::vector<float>(64, -0.5f));
    h->processReplacing(nullptr, outputs, 64);
    EXPECT_EQ(left, std::vector<float>(64, 0.0f));
    EXPECT_EQ(right, std::vector<float>(64, 0.0f));
}

TEST(OutputStage, AccumulatingAddsWhatReplacingWrites) {
    CSynthHarness replacing, accumulating;
    replacing.noteOn(3, kKey);
    replacing.render(256);
    accumulating.noteOn(3, kKey);
    accumulating.sendEvents();
    std::vector<float> left(256, 1.0f), right(256, 2.0f);
    float* outputs[2] = {left.data(), right.data()};
    accumulating->process(nullptr, outputs, 256);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(left[i], 1.0f + replacing.left[i]) << i;
        ASSERT_EQ(right[i], 2.0f + replacing.right[i]) << i;
    }
}

// A host sample that is not finite stays not finite after the voice is added to it: the output
// stage writes 0 there instead, and adds the voice elsewhere, with or without a filter.
TEST(OutputStage, AccumulatingOntoNonFiniteHostSamplesWritesZero) {
    for (int32_t filterType : {0, 2}) {
        CSynthHarness replacing, accumulating;
        for (CSynthHarness* h : {&replacing, &accumulating}) {
            h->live().filterType = filterType;
            h->noteOn(3, kKey);
        }
        replacing.render(300);
        accumulating.sendEvents();
        std::vector<float> left(300, 1.0f), right(300, 2.0f);
        for (int i : {0, 5, 128, 129, 130, 257, 299}) {
            left[i] = std::numeric_limits<float>::infinity();
            right[i] = std::numeric_limits<float>::quiet_NaN();
        }
        const std::vector<float> before = left;
        float* outputs[2] = {left.data(), right.data()};
        accumulating.renderInto(outputs, 300, false);
        for (int i = 0; i < 300; ++i) {
            const bool special = !std::isfinite(before[i]);
            ASSERT_EQ(left[i], special ? 0.0f : 1.0f + replacing.left[i]) << filterType << " " << i;
            ASSERT_EQ(right[i], special ? 0.0f : 2.0f + replacing.right[i])
                << filterType << " " << i;
        }
    }
}

TEST(OutputStage, PitchesAreBoundedToTheTableRange) {
    const struct {
        int key;
        int32_t coarse;
        int32_t fine;
        int32_t expected[3]; // oscillator coarse 0, +12, -12
    } cases[] = {
        {0, -50, -100, {0, 0, 0}},
        {127, 50, 100, {14399, 14399, 14399}},
        {0, 0, 0, {300, 1500, 0}},
        {127, INT32_MAX, INT32_MAX, {14399, 14399, 14399}},
        {0, INT32_MIN, INT32_MIN, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        CSynthHarness h;
        h.live().coarse = c.coarse;
        h.live().fine = c.fine;
        h.noteOn(0, c.key);
        h.render(1);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(h.voice().oscillatorUnit(j).getPitch(), c.expected[j])
                << c.key << " osc " << j;
    }
}

// Oscillator 2 (index 1) synced to oscillator 1 (index 0) restarts when oscillator 1 wraps: the
// output first differs from the unsynced voice on the sample after that wrap.
TEST(OutputStage, HardSyncIsHeardOnTheSampleAfterTheMasterWraps) {
    CSynthHarness synced, free;
    for (CSynthHarness* h : {&synced, &free}) {
        h->live().osc[1].coarse = 7;
        h->live().osc[1].fine = 13;
        h->live().osc[2].volume = 0.0f;
        h->noteOn(0, kKey);
    }
    synced.live().sync[1] = true;
    int32_t wrapSample = -1;
    int32_t firstDifference = -1;
    for (int32_t i = 0; i < 400 && firstDifference < 0; ++i) {
        const int32_t before = free.voice().oscillatorUnit(0).getPhaseIndex();
        synced.render(1);
        free.render(1);
        if (wrapSample < 0 && free.voice().oscillatorUnit(0).getPhaseIndex() < before)
            wrapSample = i;
        if (synced.left[0] != free.left[0])
            firstDifference = i;
    }
    ASSERT_GT(wrapSample, 0);
    EXPECT_EQ(firstDifference, wrapSample + 1);
}

// An oscillator at volume 0 still sounds through the ring of the one before it, so the runs
// that leave out the oscillators the mixer takes nothing of must render it: its wave is heard.
TEST(OutputStage, AnOscillatorAtVolumeZeroIsHeardThroughTheRingItFeeds) {
    for (int filterType : {0, 7}) {
        CSynthHarness saw, sine;
        for (CSynthHarness* h : {&saw, &sine}) {
            h->live().filterType = filterType;
            h->live().ring[1] = true;
            h->live().osc[2].volume = 0.0f;
            h->noteOn(0, kKey);
        }
        sine.live().osc[2].wave = COscillator::kSine;
        saw.render(512);
        sine.render(512);
        saw.render(512);
        sine.render(512);
        EXPECT_NE(saw.left, sine.left) << "filter type " << filterType;
    }
}

TEST(OutputStage, CallersFloatingPointModeIsRestored) {
    const unsigned saved = _mm_getcsr();
    // Round toward zero, denormals kept, the invalid-operation exception unmasked.
    const unsigned callerMode = (saved & ~0xE040u & ~0x0080u) | 0x6000u;
    _mm_setcsr(callerMode);
    CSynthHarness h;
    h.noteOn(0, kKey);
    h.render(512);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after & ~0x3Fu, callerMode & ~0x3Fu);
}

} // namespace
