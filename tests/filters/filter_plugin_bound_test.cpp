// The built plug-in, loaded as a host loads it, plays a resonant Bw24db program whose cutoff
// moves fast (controller 75 every few milliseconds, a 48 Hz LFO, jumps by decades) without a
// non-finite or runaway sample, at the low, usual and high sample rates.
#include "tools/host_common/plugin_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// Parameter indices and normalised values, as a host sets them.
constexpr VstInt32 kVolume = 0;
constexpr VstInt32 kFilterType = 4;
constexpr VstInt32 kCutoff = 6;
constexpr VstInt32 kQ = 7;
constexpr VstInt32 kLfoSpeed = 43;
constexpr VstInt32 kSlot1Source = 47;
constexpr VstInt32 kSlot1Destination = 48;
constexpr VstInt32 kSlot1Amount = 49;
constexpr VstInt32 kSlot1Multiply = 50;
constexpr float kBw24db = 1.0f;           // type 7 of 0..7
constexpr float kUnitVolume = 0.2f;       // volume 1 of 0..5
constexpr float kSourceLfo = 3.0f / 5.0f; // "LFO": the list runs from "None" at -1
constexpr float kDestinationCutoff = 2.0f / 15.0f;
constexpr float kLfo48Hz = 48.0f / 50.0f; // 0..50 Hz
constexpr float kFullAmount = 1.0f;       // +100
constexpr float kHalfMultiply = 0.5f;     // x 50: the LFO swings the cutoff by +-5000 Hz
// The filter's output stays within +-16; envelope and volume 1 at most keep it there.
constexpr float kOutputBound = 16.0f;

constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kController = 0xB0;
constexpr unsigned char kCutoffController = 75;

struct CRenderPeak {
    bool finite = true;
    float peak = 0.0f;
};

// Loads the plug-in at the rate, applies the settings, holds a note for two seconds with the
// extra MIDI and returns the peak of both channels.
CRenderPeak renderPeak(float sampleRate, const std::function<void(CPluginInstance&)>& settings,
                       const std::vector<CTimedMidi>& extra) {
    CRenderPeak result;
    CPluginLibrary library;
    EXPECT_TRUE(library.load(TAVORN_PLUGIN)) << library.error();
    CHostCallback host;
    std::unique_ptr<CPluginInstance> plugin = CPluginInstance::create(library, host);
    if (!plugin) {
        ADD_FAILURE() << "no plug-in record";
        return result;
    }
    plugin->start(sampleRate, 256);
    plugin->setParameter(kVolume, kUnitVolume);
    plugin->setParameter(kFilterType, kBw24db);
    settings(*plugin);
    std::vector<CTimedMidi> midi = {{0, kNoteOn, 48, 100}};
    midi.insert(midi.end(), extra.begin(), extra.end());
    std::vector<float> left;
    std::vector<float> right;
    plugin->render(midi, static_cast<long>(2.0f * sampleRate), 256, left, right);
    for (const std::vector<float>* channel : {&left, &right}) {
        for (float sample : *channel) {
            result.finite = result.finite && std::isfinite(sample);
            result.peak = std::max(result.peak, std::fabs(sample));
        }
    }
    plugin->close();
    return result;
}

// Controller 75 messages every `interval` frames over two seconds, values from `value`.
std::vector<CTimedMidi> cutoffMoves(float sampleRate, long interval,
                                    const std::function<unsigned char(int)>& value) {
    std::vector<CTimedMidi> midi;
    for (long frame = interval, k = 0; frame < static_cast<long>(2.0f * sampleRate);
         frame += interval, ++k) {
        midi.push_back({frame, kController, kCutoffController, value(static_cast<int>(k))});
    }
    return midi;
}

class FilterPluginBoundTest : public ::testing::TestWithParam<float> {};

TEST_P(FilterPluginBoundTest, Bw24dbStaysBoundedWhileController75MovesEveryFewMilliseconds) {
    const float rate = GetParam();
    std::mt19937 random(75);
    const std::vector<CTimedMidi> moves =
        cutoffMoves(rate, static_cast<long>(rate * 0.003f), [&](int) { return random() % 128; });
    const CRenderPeak render = renderPeak(
        rate, [](CPluginInstance& p) { p.setParameter(kQ, 0.5f); }, moves);
    EXPECT_TRUE(render.finite);
    EXPECT_LE(render.peak, kOutputBound);
}

TEST_P(FilterPluginBoundTest, Bw24dbStaysBoundedUnderA48HzLfoOnTheCutoff) {
    const float rate = GetParam();
    for (float q : {0.5f, 0.9f}) {
        for (float cutoff : {0.05f, 0.25f}) { // 1100 and 5500 Hz at 44100 Hz
            const CRenderPeak render =
                renderPeak(rate,
                           [=](CPluginInstance& p) {
                               p.setParameter(kQ, q);
                               p.setParameter(kCutoff, cutoff);
                               p.setParameter(kLfoSpeed, kLfo48Hz);
                               p.setParameter(kSlot1Source, kSourceLfo);
                               p.setParameter(kSlot1Destination, kDestinationCutoff);
                               p.setParameter(kSlot1Amount, kFullAmount);
                               p.setParameter(kSlot1Multiply, kHalfMultiply);
                           },
                           {});
            EXPECT_TRUE(render.finite) << "Q " << q << " cutoff " << cutoff;
            EXPECT_LE(render.peak, kOutputBound) << "Q " << q << " cutoff " << cutoff;
        }
    }
}

TEST_P(FilterPluginBoundTest, Bw24dbStaysBoundedWhenTheCutoffJumpsByDecades) {
    const float rate = GetParam();
    const std::vector<CTimedMidi> jumps =
        cutoffMoves(rate, static_cast<long>(rate * 0.01f),
                    [](int k) -> unsigned char { return k % 2 ? 2 : 120; });
    const CRenderPeak render = renderPeak(
        rate, [](CPluginInstance& p) { p.setParameter(kQ, 0.5f); }, jumps);
    EXPECT_TRUE(render.finite);
    EXPECT_LE(render.peak, kOutputBound);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, FilterPluginBoundTest,
                         ::testing::Values(22050.0f, 44100.0f, 96000.0f));

} // namespace
