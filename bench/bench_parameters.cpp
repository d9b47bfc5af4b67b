// Cost of parameter changes (they may arrive on the audio thread from MIDI controllers), of the
// display texts and of a whole-bank chunk load.
#include <benchmark/benchmark.h>

#include <vector>

#include "vst/tavorn_vst.h"

namespace {

void BM_SetParameterEveryIndex(benchmark::State& state) {
    CTavornVst synth(nullptr);
    float x = 0.0f;
    for (auto _ : state) {
        for (VstInt32 index = 0; index < kNumParams; ++index) {
            synth.setParameter(index, x);
        }
        // Sixteenths are exact in binary, so x runs through 17 values, from 0 to exactly 1.0, and
        // then wraps to 0. Each pass therefore gives every parameter a value other than the one it
        // holds from the pass before.
        x = x < 1.0f ? x + 0.0625f : 0.0f;
    }
    // One item is a single setParameter call, so the reported rate is per parameter and not per
    // sweep of the table.
    state.SetItemsProcessed(state.iterations() * kNumParams);
}
BENCHMARK(BM_SetParameterEveryIndex);

void BM_ParameterDisplayEveryIndex(benchmark::State& state) {
    CTavornVst synth(nullptr);
    char text[9];
    for (auto _ : state) {
        for (VstInt32 index = 0; index < kNumParams; ++index) {
            synth.getParameterDisplay(index, text);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNumParams);
}
BENCHMARK(BM_ParameterDisplayEveryIndex);

void BM_SetChunkBank(benchmark::State& state) {
    CTavornVst synth(nullptr);
    void* data = nullptr;
    const VstInt32 size = synth.getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    // getChunk hands back a pointer instead of filling a buffer, so the bytes are copied first and
    // the timed loads read from memory this function owns.
    std::vector<unsigned char> bank(bytes, bytes + size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(synth.setChunk(bank.data(), size, false));
    }
}
BENCHMARK(BM_SetChunkBank);

} // namespace
