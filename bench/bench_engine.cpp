// Cost of one instance holding a note, per sample frame, at block size 256: the default
// program, and a heavy setting (four modulation slots, arpeggio, glide, noise, a filter).
#include "bench/queue_midi.h"
#include "units/oscillator.h"
#include "vst/tavorn_vst.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBlockSize = 256;

void heavySetting(CTavornVst& synth) {
    CSettingsExchange& exchange = synth.model().engine().exchange();
    EngineSettings& s = exchange.incoming();
    s.osc[0].wave = COscillator::kNoise;
    s.osc[1].wave = COscillator::kPulse;
    s.osc[2].wave = COscillator::kTri;
    s.ring[1] = true;
    s.sync[2] = true;
    s.filterType = 4;
    s.arpMode = 3;
    s.glideMode = true;
    s.glideSpeed = 2.0f;
    s.mod[0] = {4, 11, 30.0f, 10.0f}; // LFO -> PW 1
    s.mod[1] = {3, 2, -50.0f, 50.0f}; // MEnv -> Cutoff
    s.mod[2] = {1, 0, 10.0f, 10.0f};  // Vel. -> Volume
    s.mod[3] = {5, 4, 20.0f, 1.0f};   // ME1xL1 -> Pitch
    exchange.announce(SettingsChange::kGlideTime);
}

void renderHeldNote(benchmark::State& state, bool heavy) {
    CTavornVst synth(nullptr);
    if (heavy)
        heavySetting(synth);
    std::vector<float> left(kBlockSize), right(kBlockSize);
    float* outputs[2] = {left.data(), right.data()};
    queueMidi(synth, 0x90, 48, 100);
    synth.processReplacing(nullptr, outputs, kBlockSize);
    if (heavy)
        queueMidi(synth, 0x90, 60, 100); // starts a long glide
    for (auto _ : state) {
        synth.processReplacing(nullptr, outputs, kBlockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlockSize);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBlockSize),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DefaultProgramHeldNote(benchmark::State& state) {
    renderHeldNote(state, false);
}
void BM_HeavySettingHeldNote(benchmark::State& state) {
    renderHeldNote(state, true);
}

} // namespace

BENCHMARK(BM_DefaultProgramHeldNote);
BENCHMARK(BM_HeavySettingHeldNote);
