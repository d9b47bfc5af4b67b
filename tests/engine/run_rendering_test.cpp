// renderBlock renders runs of samples unit by unit where the voice allows it; every sample must
// be bit for bit the one the plain per-sample pipeline gives. Each voice plays one phrase with
// events at many offsets (inside, at the edges of and beyond blocks), in replacing and
// accumulating blocks, through both paths.
#include "tests/engine/synth_harness.h"
#include "units/envelope.h"
#include "units/lfo.h"
#include "units/oscillator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct VoiceCase {
    const char* name;
    float sampleRate;
    void (*setUp)(CTavornSynth& s);
};

void setWaves(LiveSettings& l, int w0, int w1, int w2) {
    l.osc[0].wave = w0;
    l.osc[1].wave = w1;
    l.osc[2].wave = w2;
}

const VoiceCase kVoices[] = {
    {"DefaultProgram", 44100.0f, [](CTavornSynth&) {}},
    {"SawPulseTriRingMoog", 44100.0f,
     [](CTavornSynth& s) {
         setWaves(s.live, COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
         s.live.osc[1].pulseWidth = 9000;
         s.live.osc[1].ring = 1;
         s.live.osc[2].ring = 1;
         s.live.filterType = 2;
         s.live.cutoff = 3000.0f;
         s.live.resonance = 0.7f;
     }},
    {"SineNoiseArpeggioDirty", 44100.0f,
     [](CTavornSynth& s) {
         setWaves(s.live, COscillator::kSine, COscillator::kNoise, COscillator::kSaw);
         s.live.arpMode = 5;
         s.updateArpStepSamples(7);
         s.live.filterType = 1;
         s.live.cutoff = 5000.0f;
     }},
    {"GlideMoog2Band", 44100.0f,
     [](CTavornSynth& s) {
         s.live.glideMode = 1;
         s.live.glideSpeed = 0.02f;
         s.updateGlideSamples(s.live.glideSpeed);
         s.live.filterType = 3;
         s.filters.setMode(FilterType::kMoog2, FilterMode::kBand);
         s.live.cutoff = 2000.0f;
     }},
    {"ModulationCh12dbHigh", 44100.0f,
     [](CTavornSynth& s) {
         setWaves(s.live, COscillator::kPulse, COscillator::kTri, COscillator::kSine);
         s.live.filterType = 4;
         s.filters.setMode(FilterType::kCh12db, FilterMode::kHigh);
         s.live.mod[0] = {4, 11, 30.0f, 10.0f}; // LFO -> PW 1
         s.live.mod[1] = {3, 2, -50.0f, 50.0f}; // MEnv -> Cutoff
         s.live.mod[2] = {1, 0, 10.0f, 10.0f};  // Vel. -> Volume
     }},
    {"SyncX0x", 44100.0f,
     [](CTavornSynth& s) {
         setWaves(s.live, COscillator::kSaw, COscillator::kSaw, COscillator::kPulse);
         s.live.osc[1].sync = 1;
         s.live.osc[1].coarse = 7;
         s.live.filterType = 5;
         s.live.filterParam = 0.4f;
         s.live.resonance = 0.5f;
     }},
    {"HighNotes8580At8kHz", 8000.0f,
     [](CTavornSynth& s) {
         // At this rate high pitches step more than a period per sample.
         setWaves(s.live, COscillator::kTri, COscillator::kSaw, COscillator::kNoise);
         s.live.coarse = 24;
         s.live.filterType = 6;
         s.filters.setMode(FilterType::k8580, FilterMode::kNotch);
     }},
    {"OneSampleArpeggioFastLfoBw24db", 44100.0f,
     [](CTavornSynth& s) {
         s.live.arpMode = 2;
         s.updateArpStepSamples(0);
         s.live.lfoSpeed = 60000.0f; // more than a period per sample
         s.live.lfoWave = 4;
         s.live.filterType = 7;
         s.live.panning = 0.2f;
         for (OscSettings& osc : s.live.osc)
             osc.volume = 3.0f;
     }},
};

using RenderFn = void (CTavornSynth::*)(float**, VstInt32, bool);

// Plays the phrase; returns both channels of every block, one after the other.
std::vector<float> playPhrase(const VoiceCase& voice, RenderFn render) {
    CSynthHarness h;
    h->setSampleRate(voice.sampleRate);
    voice.setUp(*h);
    h->pushEnvelopeTimes();
    h->resume();
    std::vector<float> all;
    auto block = [&](int32_t frames, bool replacing) {
        h.sendEvents();
        std::vector<float> left(static_cast<size_t>(frames), 0.25f);
        std::vector<float> right(static_cast<size_t>(frames), -0.5f);
        float* outputs[2] = {left.data(), right.data()};
        ((*h).*render)(outputs, frames, replacing);
        all.insert(all.end(), left.begin(), left.end());
        all.insert(all.end(), right.begin(), right.end());
    };

    h.noteOn(0, 48, 110);
    h.controller(77, 1, 120);
    block(300, true);
    h.noteOn(5, 60, 60);
    h.controller(50, 75, 20); // cutoff ramp
    block(129, true);
    block(1, true);
    h.noteOff(333, 60);
    h.noteOn(334, 36, 127);
    h.controller(400, 7, 90);
    block(700, false);
    h.controller(10, 76, 100);
    h.controller(3, 1, 0); // out of order: acts right after the one before it
    h.noteOn(70, 50);      // beyond the block: acts at its end
    block(64, true);
    h.noteOff(100, 50);
    block(2000, true);
    h.controller(250, 123, 0); // all notes off
    h.noteOn(400, 100, 90);
    block(500, true);
    h.controller(0, 65, 0);
    block(256, true);
    // An LFO slot from here on lets any LFO state the runs skipped through show in the samples.
    h->live.mod[3] = {4, 4, 100.0f, 10.0f};
    block(300, true);
    h->live.mod[3] = {};
    // Noise from here on reads the registers that the other waves clocked at every wrap; sync
    // of oscillator 0 reads the last wrap of oscillator 2.
    setWaves(h->live, COscillator::kSaw, COscillator::kNoise, COscillator::kNoise);
    h->live.osc[0].sync = 1;
    h.noteOn(0, 30, 50);
    block(3000, true);
    return all;
}

class RunRendering : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(RunRendering, MatchesThePerSamplePipelineBitForBit) {
    const std::vector<float> runs = playPhrase(GetParam(), &CTavornSynth::renderBlock);
    const std::vector<float> reference =
        playPhrase(GetParam(), &CTavornSynth::renderBlockPerSample);
    ASSERT_EQ(runs.size(), reference.size());
    size_t firstDifference = runs.size();
    for (size_t k = 0; k < runs.size() && firstDifference == runs.size(); ++k)
        if (std::memcmp(&runs[k], &reference[k], sizeof(float)) != 0)
            firstDifference = k;
    EXPECT_EQ(firstDifference, runs.size())
        << "runs " << runs[firstDifference] << ", per sample " << reference[firstDifference];
}

INSTANTIATE_TEST_SUITE_P(Voices, RunRendering, ::testing::ValuesIn(kVoices),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
