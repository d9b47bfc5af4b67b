// Whole-binary speed against a peer: our plug-in and Nekobi (a one-oscillator monophonic synth
// from Debian's dpf-plugins-vst) each hold one note through the VST 2.4 interface, as a host
// drives them, in the same run. Skipped when the peer is not installed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/host_common/plugin_instance.h"

namespace {

constexpr int kBlock = 256;
const char* const kPeerPath = "/usr/lib/vst/Nekobi-vst.so";

void holdNote(benchmark::State& state, const std::string& path) {
    CPluginLibrary library;
    if (!library.load(path)) {
        state.SkipWithError(("cannot load " + path).c_str());
        return;
    }
    CHostCallback host;
    std::unique_ptr<CPluginInstance> instance = CPluginInstance::create(library, host);
    if (!instance) {
        state.SkipWithError("no plug-in record");
        return;
    }
    instance->start(44100.0f, kBlock);
    std::vector<float> left(kBlock), right(kBlock);
    instance->sendMidi({{0, 0x90, 57, 100}});
    for (auto _ : state) {
        instance->processReplacing(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    // Seconds per frame, shown with an SI prefix (n = ns).
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    instance->close();
}

void BM_TavornMicroDefaultProgram(benchmark::State& state) {
    holdNote(state, TAVORN_PLUGIN_PATH);
}
void BM_NekobiDefaultProgram(benchmark::State& state) {
    holdNote(state, kPeerPath);
}

BENCHMARK(BM_TavornMicroDefaultProgram);
BENCHMARK(BM_NekobiDefaultProgram);

} // namespace
