// Each instance keeps its own rate: instances at different rates render side by side, and a
// rate change keeps every time in seconds.
#include "tests/engine/synth_harness.h"
#include "units/envelope.h"
#include "units/lfo.h"
#include "units/oscillator.h"
#include "units/synth_tables.h"

#include <gtest/gtest.h>

namespace {

// A lone sine oscillator on key 69 (440 Hz).
void sineOnly(CSynthHarness& h) {
    h.live().osc[0].wave = COscillator::kSine;
    h.live().osc[1].volume = 0.0f;
    h.live().osc[2].volume = 0.0f;
    h.noteOn(0, 69);
}

// The mean period in samples between the first and last upward zero crossings.
double meanPeriod(const std::vector<float>& samples) {
    int first = -1, last = -1, count = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            if (first < 0)
                first = static_cast<int>(i);
            else
                ++count;
            last = static_cast<int>(i);
        }
    }
    return count > 0 ? static_cast<double>(last - first) / count : 0.0;
}

TEST(SampleRate, InstancesAtTwoRatesRenderSideBySide) {
    CSynthHarness at44100, at48000;
    at48000->setSampleRate(48000.0f);
    sineOnly(at44100);
    sineOnly(at48000);
    std::vector<float> out44100, out48000;
    for (int block = 0; block < 40; ++block) {
        at44100.render(512);
        at48000.render(512);
        out44100.insert(out44100.end(), at44100.left.begin(), at44100.left.end());
        out48000.insert(out48000.end(), at48000.left.begin(), at48000.left.end());
    }
    EXPECT_NEAR(meanPeriod(out44100), 44100.0 / 440.0, 0.02);
    EXPECT_NEAR(meanPeriod(out48000), 48000.0 / 440.0, 0.02);
}

struct RateCase {
    float rate;
    int32_t attackSamples;  // 0.01 s
    int32_t arpStepSamples; // 20 ms
    float glideSamples;     // 0.1 s
    int32_t lfoIncrement;   // 0.05 Hz
};

class RateChange : public testing::TestWithParam<RateCase> {};

TEST_P(RateChange, KeepsTimesInSeconds) {
    const RateCase& c = GetParam();
    CSynthHarness h;
    h->setSampleRate(c.rate);
    EXPECT_EQ(h.engine().rate().sampleRate, c.rate);
    EXPECT_EQ(h.engine().rate().nyquist, c.rate * 0.5f);
    EXPECT_EQ(h.voice().ampEnvelopeUnit().getAttackSamples(), c.attackSamples);
    EXPECT_EQ(h.voice().arpeggiatorState().stepLength(), c.arpStepSamples);
    EXPECT_EQ(h.voice().glideState().lengthInSamples(), c.glideSamples);
    EXPECT_EQ(h.voice().lfoUnit().getIncrement(), c.lfoIncrement);
    EXPECT_EQ(h.voice().rampPerSample(), static_cast<float>(1.0 / (0.05 * c.rate)));
    // The velocity ramp lasts 50 ms.
    h.noteOn(0, 60, 127);
    const int32_t rampSamples = static_cast<int32_t>(c.rate * 0.05f);
    h.render(rampSamples - 2);
    EXPECT_LT(h.voice().velocityState().value(), 1.0f);
    h.render(4);
    EXPECT_EQ(h.voice().velocityState().value(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, RateChange,
                         testing::Values(RateCase{44100.0f, 442, 882, 4410.0f, 1218},
                                         RateCase{48000.0f, 480, 960, 4800.0f, 1119},
                                         RateCase{96000.0f, 960, 1920, 9600.0f, 560}));

TEST(SampleRate, EnvelopeStagesLastTheSameTimeAfterARateChange) {
    CSynthHarness h;
    h->setSampleRate(48000.0f);
    h.noteOn(0, 60);
    // Attack 10 ms, hold 20 ms: the amplifier envelope leaves hold after 30 ms = 1440 samples.
    h.render(1440 - 2);
    EXPECT_NE(h.voice().ampEnvelopeUnit().getStage(), CEnvelope::kDecay);
    h.render(3);
    EXPECT_EQ(h.voice().ampEnvelopeUnit().getStage(), CEnvelope::kDecay);
}

TEST(SampleRate, SameOrInvalidRatesChangeNothing) {
    CSynthHarness h;
    h->setSampleRate(44100.0f);
    const SynthTables* tables = h.engine().tableSet();
    ASSERT_NE(tables, nullptr);
    for (float rate : {44100.0f, 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
        h->setSampleRate(rate);
        EXPECT_EQ(h.engine().rate().sampleRate, 44100.0f) << rate;
        EXPECT_EQ(h.engine().tableSet(), tables) << rate;
    }
}

// Rates the tables cannot be built at are brought into their usable range; the instance's own
// rate values (and with them the envelopes, LFO, arpeggio, glide and filters) must follow the
// same rate, or a note's pitch and its times disagree.
TEST(SampleRateOutsideTheTableRange, InstanceWorksAtTheRateOfItsTables) {
    for (float rate : {500.0f, 2000000.0f}) {
        CSynthHarness h;
        h->setSampleRate(rate);
        EXPECT_EQ(h.engine().rate().sampleRate, h.engine().tableSet()->sampleRate()) << rate;
        CEnvelope atTableRate;
        atTableRate.setSampleRate(h.engine().tableSet()->sampleRate());
        const EnvelopeSettings& a = h.engine().settings().ampEnvelope;
        atTableRate.setTimes(a.attack, a.hold, a.decay, a.sustain, a.release);
        EXPECT_EQ(h.voice().ampEnvelopeUnit().getAttackSamples(), atTableRate.getAttackSamples())
            << rate;
    }
}

} // namespace
