// The LV2 path against the VST 2.4 path in the same run: the LV2 bundle through our lilv host
// and the VST 2.4 binary through the VST host each hold one note, with the default program and
// with a heavy one (the 8580 filter swept by the LFO, all four modulation slots busy, three
// pulse oscillators with ring and sync), in blocks of 256 frames at 44100 Hz.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "lv2/lv2_identity.h"
#include "lv2/port_values.h"
#include "plugin/parameter_table.h"
#include "tools/host_common/plugin_instance.h"
#include "tools/lv2_host/lv2_host.h"

namespace {

constexpr int kBlock = 256;
constexpr float kRate = 44100.0f;

struct Setting {
    int32_t index;
    float value; // normalised
};

const std::vector<Setting> kDefault = {};
const std::vector<Setting> kHeavy = {
    {4, 0.75f}, {5, 0.25f}, {6, 0.4f},   {7, 0.7f},  {14, 0.2f},  {21, 0.2f},  {28, 0.2f},
    {17, 1.0f}, {24, 1.0f}, {18, 1.0f},  {25, 1.0f}, {43, 0.1f},  {47, 0.7f},  {48, 0.13f},
    {49, 0.9f}, {51, 0.5f}, {52, 0.27f}, {53, 0.6f}, {55, 0.99f}, {56, 0.72f}, {57, 0.8f},
    {59, 0.2f}, {60, 0.2f}, {61, 0.7f},  {62, 0.5f},
};

// Sets the program on a VST instance; returns the record it made, for the LV2 ports.
SynthProgram setUp(CPluginInstance& vst, const std::vector<Setting>& settings) {
    for (const Setting& setting : settings)
        vst.setParameter(setting.index, setting.value);
    const std::vector<unsigned char> chunk = vst.getChunk(true);
    SynthProgram record;
    std::memcpy(&record, chunk.data(), sizeof record);
    return record;
}

void perFrame(benchmark::State& state) {
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void vstNote(benchmark::State& state, const std::vector<Setting>& settings) {
    CPluginLibrary library;
    if (!library.load(TAVORN_PLUGIN_PATH)) {
        state.SkipWithError("cannot load the VST 2.4 binary");
        return;
    }
    CHostCallback host;
    std::unique_ptr<CPluginInstance> instance = CPluginInstance::create(library, host);
    instance->start(kRate, kBlock);
    setUp(*instance, settings);
    std::vector<float> left(kBlock), right(kBlock);
    instance->sendMidi({{0, 0x90, 57, 100}});
    for (auto _ : state) {
        instance->processReplacing(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    perFrame(state);
    instance->close();
}

void lv2Note(benchmark::State& state, const std::vector<Setting>& settings) {
    // The settings go through the VST binary once, so that both paths play the same record.
    CPluginLibrary library;
    CHostCallback host;
    if (!library.load(TAVORN_PLUGIN_PATH)) {
        state.SkipWithError("cannot load the VST 2.4 binary");
        return;
    }
    std::unique_ptr<CPluginInstance> vst = CPluginInstance::create(library, host);
    vst->start(kRate, kBlock);
    const SynthProgram record = setUp(*vst, settings);
    vst->close();

    CLv2World world(TAVORN_LV2_BUNDLES);
    std::unique_ptr<CLv2Instance> instance =
        CLv2Instance::create(world, world.plugin(kLv2PluginUri), kRate, kBlock);
    if (!instance) {
        state.SkipWithError("cannot instantiate the LV2 plug-in");
        return;
    }
    for (int32_t index = 0; index < kNumParams; ++index) {
        const ParameterInfo& info = kParameterTable[index];
        instance->control(index) = portFromField(info, readField(info, record));
    }
    std::vector<float> left(kBlock), right(kBlock);
    instance->run({{0, 0x90, 57, 100}}, kBlock, left.data(), right.data());
    // Each run has an empty MIDI sequence, as a host's blocks without events have.
    const std::vector<CTimedMidi> none;
    for (auto _ : state) {
        instance->run(none, kBlock, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
    }
    perFrame(state);
}

void BM_VstDefaultProgram(benchmark::State& state) {
    vstNote(state, kDefault);
}
void BM_Lv2DefaultProgram(benchmark::State& state) {
    lv2Note(state, kDefault);
}
void BM_VstHeavyProgram(benchmark::State& state) {
    vstNote(state, kHeavy);
}
void BM_Lv2HeavyProgram(benchmark::State& state) {
    lv2Note(state, kHeavy);
}

BENCHMARK(BM_VstDefaultProgram);
BENCHMARK(BM_Lv2DefaultProgram);
BENCHMARK(BM_VstHeavyProgram);
BENCHMARK(BM_Lv2HeavyProgram);

} // namespace
