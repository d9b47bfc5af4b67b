// A fixed phrase through the whole voice, hashed sample by sample: every waveform, ring and sync,
// arpeggio, glide, modulation, controllers and several filter types. Any change of a single
// sample changes the hash; the stored value is the same in Debug and Release builds.
#include "tests/engine/synth_harness.h"
#include "units/oscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint64_t kGoldenHash = 0x459bfee994eddf3full;

void setUpVoice(CSynthHarness& s) {
    EngineSettings& l = s.live();
    l.osc[0].wave = COscillator::kSaw;
    l.osc[1].wave = COscillator::kPulse;
    l.osc[1].pulseWidth = 20000;
    s.live().sync[1] = true;
    l.osc[2].wave = COscillator::kTri;
    l.ring[2] = true;
    l.osc[2].fine = 7;
    l.filterType = 4; // Ch12db
    l.resonance = 0.5f;
    s.setPlayingCutoff(4000.0f);
    l.modEnvelope.attack = 0.05f;
    l.modEnvelope.decay = 0.2f;
    l.modEnvelope.sustain = 0.3f;
    l.modEnvelope.release = 0.1f;
    s.announce(SettingsChange::kEnvelopeTimes);
    l.lfoSpeed = 5.0f;
    l.lfoWave = 2;
    l.mod[0] = {4, 12, 40.0f, 20.0f}; // LFO -> PW 2
    l.mod[1] = {3, 2, 30.0f, 100.0f}; // MEnv -> Cutoff
    l.mod[2] = {2, 4, 50.0f, 1.0f};   // Ctrl 1 -> Pitch
    l.mod[3] = {1, 1, -30.0f, 10.0f}; // Vel. -> Pan.
    l.glideSpeed = 0.05f;
    s.announce(SettingsChange::kGlideTime);
}

std::vector<float> renderPhrase() {
    CSynthHarness h;
    setUpVoice(h);
    std::vector<float> all;
    auto block = [&](int32_t frames) {
        h.render(frames);
        all.insert(all.end(), h.left.begin(), h.left.end());
        all.insert(all.end(), h.right.begin(), h.right.end());
    };

    h.noteOn(0, 48, 110);
    h.controller(120, 1, 100);
    block(256);
    h.controller(10, 65, 127); // glide on
    h.noteOn(200, 55, 70);
    block(1000);
    block(37);
    h.controller(0, 7, 90);
    h.controller(5, 8, 30);
    h.controller(300, 75, 40);
    block(2048);
    h.live().arpMode = 1; // Major
    h.live().arpSpeed = 35;
    h.announce(SettingsChange::kArpStepLength);
    h.noteOn(0, 60, 127);
    block(4096);
    h.live().filterType = 6; // 8580
    h.live().osc[0].wave = COscillator::kSine;
    h.live().osc[1].wave = COscillator::kNoise;
    h.noteOn(17, 43, 90);
    h.controller(900, 1, 10);
    block(3000);
    h.live().filterType = 5; // x0x
    h.live().filterParam = 0.4f;
    h.live().arpMode = -1;
    h.controller(0, 76, 100);
    h.noteOn(50, 67, 64);
    h.noteOff(2500, 67);
    block(4000);
    h.live().filterType = 2; // Moog
    h.controller(0, 65, 0);
    h.noteOn(0, 36, 120);
    h.controller(1500, 123, 0);
    block(2000);
    return all;
}

TEST(GoldenRender, PhraseHashIsUnchanged) {
    const std::vector<float> samples = renderPhrase();
    float peak = 0.0f;
    for (float sample : samples) {
        ASSERT_TRUE(std::isfinite(sample));
        peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_GT(peak, 0.05f);
    const uint64_t hash = hashSamples(samples);
    EXPECT_EQ(hash, kGoldenHash) << "hash 0x" << std::hex << hash;
}

TEST(GoldenRender, RendersAreRepeatable) {
    EXPECT_EQ(renderPhrase(), renderPhrase());
}

} // namespace
