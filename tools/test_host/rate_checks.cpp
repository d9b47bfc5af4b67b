// Whether a note's timing follows seconds, not samples, when the host changes the sample rate:
// the same settings rendered at 44100 Hz and, after a rate change, at 48000 Hz give feature
// tracks (level or pitch every 10 ms) that agree in time.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/signal_analysis.h"
#include "tools/test_host/tavorn_checks.h"

namespace {

constexpr double kHopSeconds = 0.01;

struct CParameterSetting {
    VstInt32 index;
    float value;
};

// Events in seconds, so that the same scenario plays at any rate.
struct CTimedNote {
    double seconds;
    unsigned char status;
    unsigned char data1;
    unsigned char data2;
};

struct CTimingScenario {
    const char* name;
    std::vector<CParameterSetting> settings;
    std::vector<CTimedNote> notes;
    double seconds;
    bool comparePitch; // pitch track, else level track
};

// Only oscillator 1 sounds (a saw), so the pitch is the note's.
const std::vector<CParameterSetting> kSingleOscillator = {{23, 0.0f}, {30, 0.0f}, {16, 0.2f}};

std::vector<float> renderAt(const CPluginLibrary& library, const CTimingScenario& scenario,
                            float rate) {
    CHostCallback host;
    auto plugin = CPluginInstance::create(library, host);
    if (!plugin)
        return {};
    plugin->start(44100.0f, 512);
    for (const CParameterSetting& setting : kSingleOscillator)
        plugin->setParameter(setting.index, setting.value);
    for (const CParameterSetting& setting : scenario.settings)
        plugin->setParameter(setting.index, setting.value);
    // The rate changes after everything was set up at 44100 Hz.
    plugin->suspend();
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    plugin->resume();
    std::vector<CTimedMidi> messages;
    for (const CTimedNote& note : scenario.notes)
        messages.push_back({std::lround(note.seconds * rate), note.status, note.data1, note.data2});
    std::vector<float> left, right;
    plugin->render(messages, std::lround(scenario.seconds * rate), 512, left, right);
    return left;
}

// One value per hop: the level (relative to the loudest hop) or the pitch in cents (0 when none).
std::vector<double> featureTrack(const std::vector<float>& samples, double rate, bool pitch) {
    size_t hop = (size_t)std::lround(rate * kHopSeconds);
    size_t window = pitch ? (size_t)std::lround(rate * 0.025) : hop;
    std::vector<double> track;
    for (size_t start = 0; start + window <= samples.size(); start += hop) {
        if (pitch) {
            double hz = estimateFundamental(samples.data() + start, window, rate, 100.0, 2000.0);
            track.push_back(hz > 0 ? centsBetween(hz, 440.0) : 0.0);
        } else {
            track.push_back(rootMeanSquare(samples.data() + start, window));
        }
    }
    if (!pitch) {
        double loudest = *std::max_element(track.begin(), track.end());
        for (double& value : track)
            value = loudest > 0 ? value / loudest : 0.0;
    }
    return track;
}

// Hops that disagree: level differing by more than 5 % of the peak, or pitch by over 30 cents.
int disagreeingHops(const std::vector<double>& a, const std::vector<double>& b, bool pitch) {
    int count = 0;
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        double limit = pitch ? 30.0 : 0.05;
        count += std::fabs(a[i] - b[i]) > limit ? 1 : 0;
    }
    return count;
}

} // namespace

void checkRateIndependence(const CPluginLibrary& library, CCheckReport& report) {
    const std::vector<CTimingScenario> scenarios = {
        // Attack 0.5 s, sustain full, release 0.3 s.
        {"amplifier envelope",
         {{33, 0.05f}, {34, 0.0f}, {35, 0.0f}, {36, 1.0f}, {37, 0.03f}},
         {{0.0, 0x90, 69, 100}, {1.0, 0x80, 69, 0}},
         1.5,
         false},
        // LFO (source 4) on the volume (destination 0) at 3 Hz, amount 100 x 5.
        {"LFO",
         {{43, 0.06f}, {47, 4.0f / 6.0f}, {48, 0.0f}, {49, 1.0f}, {50, 0.05f}},
         {{0.0, 0x90, 69, 100}},
         1.5,
         false},
        // Pattern 1, 100 ms steps.
        {"arpeggio", {{10, 2.0f / 9.0f}, {11, 0.2f}}, {{0.0, 0x90, 57, 100}}, 1.5, true},
        // Glide on, 0.5 s, from A3 up two octaves.
        {"glide", {{8, 1.0f}, {9, 0.1f}}, {{0.0, 0x90, 57, 100}, {0.3, 0x90, 81, 100}}, 1.3, true},
    };
    for (const CTimingScenario& scenario : scenarios) {
        std::vector<float> at44 = renderAt(library, scenario, 44100.0f);
        std::vector<float> at48 = renderAt(library, scenario, 48000.0f);
        std::vector<double> track44 = featureTrack(at44, 44100.0, scenario.comparePitch);
        std::vector<double> track48 = featureTrack(at48, 48000.0, scenario.comparePitch);
        // The same settings at 44100 Hz with a shift of 9 % in time would disagree widely; a
        // few hops at the edges of changes may differ through window placement.
        int bad = disagreeingHops(track44, track48, scenario.comparePitch);
        bool sounded = rootMeanSquare(at44.data(), at44.size()) > 1e-4;
        report.check(sounded && bad <= 4,
                     std::string(scenario.name) + " lasts as long at 48000 Hz as at 44100 Hz",
                     std::to_string(bad) + " of " + std::to_string(track44.size()) +
                         " hops disagree");
    }
}
