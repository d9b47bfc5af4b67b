// Cost per sample frame of one instance holding a note through each filter type (0 = none),
// against the same voice deep in a long release, and deep in a ringing tail whose input has gone
// silent (oscillator volumes 0 after the note-off), where the resonant filter's state decays
// through the denormal range. The render loop's flush-to-zero mode keeps the tails from costing
// more than the sounding note.
#include "bench/queue_midi.h"
#include "vst/tavorn_vst.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBlockSize = 256;
constexpr float kRate = 44100.0f;

enum EPhase { kSounding = 0, kDeepRelease = 1, kSilentInputTail = 2 };

class CVoiceRun {
public:
    CVoiceRun() : left(kBlockSize), right(kBlockSize), outputs{left.data(), right.data()} {}

    void renderSeconds(float seconds) {
        for (int done = 0; done < static_cast<int>(seconds * kRate); done += kBlockSize) {
            renderBlock();
        }
    }
    void renderBlock() {
        synth.processReplacing(nullptr, outputs, kBlockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }

    CTavornVst synth{nullptr};

private:
    std::vector<float> left;
    std::vector<float> right;
    float* outputs[2];
};

void BM_FilterVoice(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const int phase = static_cast<int>(state.range(1));
    CVoiceRun run;
    CSettingsExchange& exchange = run.synth.model().engine().exchange();
    EngineSettings& live = exchange.incoming();
    live.filterType = type;
    live.resonance = 0.95f;
    live.ampEnvelope.release = 30.0f; // long, so the measurement falls inside the release
    exchange.announce(SettingsChange::kProgram, 800.0f); // the cutoff at once

    queueMidi(run.synth, 0x90, 48, 100);
    run.renderSeconds(0.5f);
    if (phase != kSounding) {
        queueMidi(run.synth, 0x80, 48, 0);
        if (phase == kSilentInputTail) {
            for (OscillatorSettings& osc : live.osc) {
                osc.volume = 0.0f;
            }
            exchange.announce(SettingsChange::kValues);
        }
        run.renderSeconds(12.0f); // deep in the tail: values here would be denormal
    }
    for (auto _ : state) {
        run.renderBlock();
    }
    state.SetItemsProcessed(state.iterations() * kBlockSize);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBlockSize),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    static const char* const kPhaseNames[] = {"sounding", "deep release", "silent-input tail"};
    state.SetLabel(kPhaseNames[phase]);
}

} // namespace

BENCHMARK(BM_FilterVoice)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}});
