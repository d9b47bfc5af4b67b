// Settings reaching the sound as a host sets them: before processing is switched on, and from
// the user-interface thread while the audio thread renders. Driven through the AEffect record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "vst/tavorn_vst.h"

namespace {

constexpr int kBlock = 64;
constexpr int32_t kFilterType = 4;
constexpr int32_t kFilterMode = 5;
constexpr int32_t kCutoff = 6;
constexpr float kDirty = 1.0f / 8.0f;
constexpr float kMoog = 2.0f / 8.0f;
constexpr float kHigh = 0.5f;

class CHostedInstrument {
public:
    CHostedInstrument() : effect(instrument.getAeffect()) {}

    void setParameter(int32_t index, float value) { effect->setParameter(effect, index, value); }
    void resume() { effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f); }
    void noteOn(int key) {
        VstMidiEvent event = vstMidiEvent(0x90, key, 100);
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
        effect->dispatcher(effect, effProcessEvents, 0, 0, &list, 0.0f);
    }
    // frames samples of the left channel.
    std::vector<float> render(int frames) {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        for (int done = 0; done < frames; done += kBlock) {
            float* outputs[2] = {left.data() + done, right.data() + done};
            effect->processReplacing(effect, nullptr, outputs, kBlock);
        }
        return left;
    }

private:
    CTavornVst instrument{nullptr};
    AEffect* effect;
};

// A host that restores its parameters before switching processing on: the cutoff it set is
// the one that sounds, as if it had been set long before.
TEST(SettingsHandover, CutoffSetBeforeResumeSoundsFromTheFirstSample) {
    CHostedInstrument restored;
    CHostedInstrument settled;
    CHostedInstrument untouched;
    for (CHostedInstrument* host : {&restored, &settled, &untouched})
        host->setParameter(kFilterType, kMoog);
    restored.setParameter(kCutoff, 0.05f);
    settled.setParameter(kCutoff, 0.05f);
    settled.render(1024); // the cutoff ramp has long arrived
    for (CHostedInstrument* host : {&restored, &settled, &untouched}) {
        host->resume();
        host->noteOn(48);
    }
    const std::vector<float> heard = restored.render(2048);
    EXPECT_EQ(heard, settled.render(2048));
    EXPECT_NE(heard, untouched.render(2048));
}

// How much of a signal's level is in its sample-to-sample change: small for low-pass output,
// large for high-pass output.
double highFrequencyShare(const std::vector<float>& samples) {
    double level = 0.0;
    double change = 0.0;
    for (size_t k = 1; k < samples.size(); ++k) {
        level += std::fabs(samples[k]);
        change += std::fabs(samples[k] - samples[k - 1]);
    }
    return level > 0.0 ? change / level : 0.0;
}

// The filter mode set from the user-interface thread while the audio thread renders reaches
// the sound every time, whichever sample of which block the change falls on.
TEST(SettingsHandover, FilterModeSetWhileRenderingAlwaysTakesEffect) {
    CHostedInstrument reference;
    reference.setParameter(kFilterType, kDirty);
    reference.setParameter(kCutoff, 0.02f);
    reference.setParameter(kFilterMode, kHigh);
    reference.resume();
    reference.noteOn(36);
    reference.render(4096);
    const double highPass = highFrequencyShare(reference.render(4096));

    std::srand(7);
    for (int trial = 0; trial < 200; ++trial) {
        CHostedInstrument host;
        host.setParameter(kFilterType, kDirty);
        host.setParameter(kCutoff, 0.02f);
        host.resume();
        host.noteOn(36);
        host.render(4096);
        const double lowPass = highFrequencyShare(host.render(1024));
        ASSERT_LT(lowPass, 0.5 * highPass);

        std::atomic<bool> changed{false};
        std::atomic<bool> stop{false};
        std::thread audio([&] {
            int blocksAfterChange = 0;
            while (!stop.load() || blocksAfterChange < 4) {
                const bool seen = changed.load();
                host.render(kBlock);
                if (seen)
                    ++blocksAfterChange;
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 400));
        host.setParameter(kFilterMode, kHigh);
        changed.store(true);
        stop.store(true);
        audio.join();

        const double after = highFrequencyShare(host.render(4096));
        ASSERT_GT(after, 0.5 * highPass) << "trial " << trial;
    }
}

} // namespace
