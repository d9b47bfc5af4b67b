#include "tools/test_host/speed_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/host_common/plugin_calls.h"
#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/heap_usage.h"

namespace {

constexpr int kBlock = 512;
constexpr float kRate = 44100.0f;
constexpr int kNote = 48;
constexpr int kOtherNote = 55;               // the heavy setting glides between kNote and this
constexpr int kFramesPerSecond = 44100;      // frames of the settling renders
constexpr double kWarmUpSeconds = 0.2;       // rendering before the first scenario
constexpr size_t kBankChunkSizeOffset = 156; // FBCh bank file: chunk size, then the chunk

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// One started instance with its own buffers, rendered straight through the record's
// processReplacing so that no host-side buffer work falls into the timed blocks.
class CTimedInstance {
public:
    CTimedInstance(const CPluginLibrary& library, CHostCallback& host)
        : instance(CPluginInstance::create(library, host)) {
        if (!instance)
            return;
        instance->start(kRate, kBlock);
        const AEffect* effect = instance->effect();
        const size_t channels = (size_t)std::max({effect->numInputs, effect->numOutputs, 2});
        buffers.assign(channels, std::vector<float>(kBlock, 0.0f));
        for (std::vector<float>& buffer : buffers) {
            inputs.push_back(buffer.data());
            outputs.push_back(buffer.data());
        }
    }
    bool ok() const { return instance != nullptr; }
    CPluginInstance& plugin() { return *instance; }

    void renderFrames(int frames) {
        for (int done = 0; done < frames; done += kBlock)
            renderBlock();
    }
    void renderBlock() {
        AEffect* effect = instance->effect();
        plugin_calls::process(effect->processReplacing, effect, inputs.data(), outputs.data(),
                              kBlock);
    }
    // Seconds spent rendering blocks.
    double timeBlocks(int blocks) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < blocks; ++i)
            renderBlock();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    std::unique_ptr<CPluginInstance> instance;
    std::vector<std::vector<float>> buffers;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
};

int parameterIndex(CPluginInstance& plugin, const std::string& name) {
    for (VstInt32 i = 0; i < plugin.effect()->numParams; ++i)
        if (plugin.text(effGetParamName, i) == name)
            return i;
    std::fprintf(stderr, "no parameter named %s\n", name.c_str());
    return -1;
}

bool setValue(CPluginInstance& plugin, const std::string& name, float normalised) {
    const int index = parameterIndex(plugin, name);
    if (index >= 0)
        plugin.setParameter(index, normalised);
    return index >= 0;
}

// Sets a list parameter to the entry its display names, scanning the normalised range.
bool setChoice(CPluginInstance& plugin, const std::string& name, const std::string& display) {
    const int index = parameterIndex(plugin, name);
    if (index < 0)
        return false;
    constexpr int kSteps = 1000;
    for (int step = 0; step <= kSteps; ++step) {
        plugin.setParameter(index, (float)step / kSteps);
        if (plugin.text(effGetParamDisplay, index) == display)
            return true;
    }
    std::fprintf(stderr, "%s has no value %s\n", name.c_str(), display.c_str());
    return false;
}

std::vector<unsigned char> bankChunk(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < kBankChunkSizeOffset + 4)
        return {};
    const unsigned char* p = bytes.data() + kBankChunkSizeOffset;
    const size_t size = ((size_t)p[0] << 24) | ((size_t)p[1] << 16) | ((size_t)p[2] << 8) | p[3];
    if (bytes.size() < kBankChunkSizeOffset + 4 + size)
        return {};
    return std::vector<unsigned char>(bytes.begin() + kBankChunkSizeOffset + 4,
                                      bytes.begin() + kBankChunkSizeOffset + 4 + size);
}

// How a scenario plays: a held note, a note whose pitch changes every round (so glide never
// rests), a note deep in a long release, or a voice whose release has ended.
enum class EPlay { kHeld, kGliding, kReleasing, kIdle };

struct CScenario {
    std::string name;
    std::function<bool(CPluginInstance&)> setUp; // false: the plug-in lacks a setting
    EPlay play = EPlay::kHeld;
};

bool filterVoice(CPluginInstance& plugin, const char* type) {
    return setChoice(plugin, "F.Type", type) && setValue(plugin, "Cutoff", 0.5f) &&
           setValue(plugin, "Q", 0.8f);
}

// Four modulation slots, arpeggio, glide, a noise oscillator, ring, sync and the Moog filter.
bool heavySetting(CPluginInstance& plugin) {
    bool ok = filterVoice(plugin, "Moog") && setChoice(plugin, "A.Mode", "Minor") &&
              setValue(plugin, "G.Mode", 1.0f) &&
              setValue(plugin, "G.Speed", 0.2f) && // 1 s: longer than a round
              setChoice(plugin, "Wave 3", "Noise") && setValue(plugin, "Ring 1", 1.0f) &&
              setValue(plugin, "Sync 2", 1.0f);
    const char* const sources[] = {"LFO", "MEnv", "Vel.", "ME1xL1"};
    const char* const destinations[] = {"Cutoff", "Pitch", "PW 1", "Vol 2"};
    for (int slot = 0; slot < 4; ++slot) {
        std::string prefix = "M";
        prefix += static_cast<char>('1' + slot);
        prefix += ' ';
        ok = ok && setChoice(plugin, prefix + "Src.", sources[slot]) &&
             setChoice(plugin, prefix + "Dest.", destinations[slot]) &&
             setValue(plugin, prefix + "Amnt.", 0.7f) && setValue(plugin, prefix + "Mul.", 0.6f);
    }
    return ok;
}

std::vector<CScenario> scenarios(const CSpeedBenchOptions& options) {
    std::vector<CScenario> list;
    list.push_back({"default program", [](CPluginInstance&) { return true; }});
    for (const char* type : {"None", "Dirty", "Moog", "Moog2", "Ch12db", "x0x", "8580", "Bw24db"})
        list.push_back({std::string("filter ") + type,
                        [type](CPluginInstance& plugin) { return filterVoice(plugin, type); }});
    list.push_back({"heavy setting", heavySetting, EPlay::kGliding});
    list.push_back({"release tail",
                    [](CPluginInstance& plugin) { return setValue(plugin, "Env1 R", 1.0f); },
                    EPlay::kReleasing});
    list.push_back({"idle voice",
                    [](CPluginInstance& plugin) {
                        return setValue(plugin, "Env1 R", 0.0f) &&
                               setValue(plugin, "MEnv1 R", 0.0f);
                    },
                    EPlay::kIdle});
    if (!options.bankPath.empty()) {
        const std::vector<unsigned char> chunk = bankChunk(options.bankPath);
        for (int program = 0; program < options.factoryPrograms; ++program)
            list.push_back(
                {"program " + std::to_string(program), [chunk, program](CPluginInstance& plugin) {
                     if (chunk.empty() || plugin.setChunk(chunk, false) == 0)
                         return false;
                     plugin.dispatch(effSetProgram, 0, program);
                     return true;
                 }});
    }
    return list;
}

// Brings a scenario's instance to the state it is timed in.
void startPlaying(CTimedInstance& voice, EPlay play) {
    CPluginInstance& plugin = voice.plugin();
    plugin.sendMidi({{0, 0x90, kNote, 100}});
    voice.renderFrames(kFramesPerSecond / 4);
    if (play == EPlay::kReleasing || play == EPlay::kIdle) {
        plugin.sendMidi({{0, 0x80, kNote, 0}});
        voice.renderFrames(play == EPlay::kIdle ? kFramesPerSecond : kFramesPerSecond / 10);
    }
}

std::string programName(CPluginInstance& plugin) {
    return plugin.text(effGetProgramName, 0, 0, kVstMaxProgNameLen + 1);
}

// Renders a throwaway instance holding a note for the given wall-clock time, so that the
// first scenario is not timed while the process's start-up still competes for the core (under
// wine its service processes start beside it) or the core's clock is still rising.
void warmUp(const CPluginLibrary& library, double seconds) {
    CHostCallback host;
    CTimedInstance voice(library, host);
    if (!voice.ok())
        return;
    voice.plugin().sendMidi({{0, 0x90, kNote, 100}});
    double spent = 0.0;
    while (spent < seconds)
        spent += voice.timeBlocks(16);
}

} // namespace

int runRenderBench(const CPluginLibrary& library, const CPluginLibrary* peerLibrary,
                   const CPluginLibrary* twinLibrary, const CSpeedBenchOptions& options) {
    const int rounds = options.quick ? 1 : options.rounds;
    const int blocks = options.quick ? 1 : options.blocksPerRound;
    CHostCallback peerHost;
    std::unique_ptr<CTimedInstance> peer;
    if (peerLibrary) {
        peer = std::make_unique<CTimedInstance>(*peerLibrary, peerHost);
        if (!peer->ok()) {
            std::fprintf(stderr, "the peer gives no plug-in record\n");
            return 1;
        }
        peer->plugin().sendMidi({{0, 0x90, kNote, 100}});
        peer->renderFrames(kFramesPerSecond / 4);
    }
    warmUp(library, options.quick ? 0.0 : kWarmUpSeconds);
    std::printf("# scenario\tns/frame\tratio to %s\tprogram\n", twinLibrary ? "twin" : "peer");
    for (const CScenario& scenario : scenarios(options)) {
        if (scenario.name.find(options.only) == std::string::npos)
            continue;
        CHostCallback host;
        CTimedInstance voice(library, host);
        if (!voice.ok()) {
            std::fprintf(stderr, "the plug-in gives no plug-in record\n");
            return 1;
        }
        if (!scenario.setUp(voice.plugin())) {
            std::fprintf(stderr, "cannot set up %s\n", scenario.name.c_str());
            return 1;
        }
        startPlaying(voice, scenario.play);
        // The twin plays the same scenario and takes the peer's place in the rounds.
        CHostCallback twinHost;
        std::unique_ptr<CTimedInstance> twin;
        if (twinLibrary) {
            twin = std::make_unique<CTimedInstance>(*twinLibrary, twinHost);
            if (!twin->ok() || !scenario.setUp(twin->plugin())) {
                std::fprintf(stderr, "the twin cannot play %s\n", scenario.name.c_str());
                return 1;
            }
            startPlaying(*twin, scenario.play);
        }
        CTimedInstance* other = twin ? twin.get() : peer.get();
        std::vector<double> perFrame, ratios;
        for (int round = 0; round < rounds; ++round) {
            if (scenario.play == EPlay::kGliding) {
                const unsigned char note = round % 2 ? kNote : kOtherNote;
                voice.plugin().sendMidi({{0, 0x90, note, 100}});
                if (twin)
                    twin->plugin().sendMidi({{0, 0x90, note, 100}});
            }
            // The two alternate which goes first, so neither always finds the caches warm.
            double otherSeconds = 0.0;
            if (other && round % 2)
                otherSeconds = other->timeBlocks(blocks);
            const double seconds = voice.timeBlocks(blocks);
            if (other && !(round % 2))
                otherSeconds = other->timeBlocks(blocks);
            perFrame.push_back(seconds * 1e9 / (blocks * kBlock));
            if (other)
                ratios.push_back(seconds / otherSeconds);
        }
        std::printf("%s\t%.2f\t", scenario.name.c_str(), median(perFrame));
        if (other)
            std::printf("%.3f", median(ratios));
        std::printf("\t%s\n", programName(voice.plugin()).c_str());
        std::fflush(stdout);
    }
    return 0;
}

int runStartupBench(const CPluginLibrary& library, float sampleRate) {
    constexpr int kMoreInstances = 8; // instances whose heap bytes are averaged
    std::vector<float> left(kBlock), right(kBlock);
    std::vector<std::unique_ptr<CHostCallback>> hosts;
    std::vector<std::unique_ptr<CPluginInstance>> instances;
    // Entry point to the end of the first block, as a host starts an instance.
    auto startOne = [&]() {
        hosts.push_back(std::make_unique<CHostCallback>());
        const Clock::time_point start = Clock::now();
        instances.push_back(CPluginInstance::create(library, *hosts.back()));
        if (!instances.back())
            return -1.0;
        instances.back()->start(sampleRate, kBlock);
        instances.back()->processReplacing(left.data(), right.data(), kBlock);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const double first = startOne();
    const double second = startOne();
    if (first < 0 || second < 0) {
        std::fprintf(stderr, "the plug-in gives no plug-in record\n");
        return 1;
    }
    const size_t heapBefore = heapBytesInUse();
    for (int i = 0; i < kMoreInstances; ++i)
        startOne();
    const size_t heapAfter = heapBytesInUse();
    std::printf("rate %.0f\tfirst %.3f ms\tsecond %.4f ms\theap per instance %.1f KiB\n",
                sampleRate, first * 1e3, second * 1e3,
                (double)(heapAfter - heapBefore) / kMoreInstances / 1024.0);
    for (std::unique_ptr<CPluginInstance>& instance : instances)
        instance->close();
    return 0;
}
