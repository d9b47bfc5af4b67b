// A small LV2 host on lilv: a world that loads the bundles of one LV2_PATH, and instances of
// TavornMicro driven as a host does (urid:map, options with a bounded block length, an atom
// sequence of MIDI events per block), with their state saved and restored through the state
// interface or through lilv's Turtle text. Used by the LV2 tests and the benchmark.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "tools/host_common/plugin_instance.h"

class CUridMap {
public:
    CUridMap();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* feature() { return &mapFeature; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    std::vector<std::string> uris; // URID n is uris[n - 1]
    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapData;
};

class CLv2World {
public:
    // Loads every bundle in the folder bundles (as LV2_PATH).
    explicit CLv2World(const std::string& bundles);
    ~CLv2World();
    CLv2World(const CLv2World&) = delete;
    CLv2World& operator=(const CLv2World&) = delete;

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* plugin(const char* uri) const; // null when not found
    CUridMap& urids() { return uridMap; }
    // The presets of plugin, sorted by URI, with their labels.
    std::vector<std::pair<std::string, std::string>> presets(const LilvPlugin* plugin) const;

private:
    LilvWorld* lilvWorld;
    CUridMap uridMap;
};

// One property of a saved state.
struct CStateValue {
    uint32_t type;
    std::vector<uint8_t> bytes;
};
using CStateProperties = std::map<std::string, CStateValue>; // by key URI

class CLv2Instance {
public:
    static constexpr uint32_t kEventCapacity = 16384; // bytes of the MIDI sequence buffer

    // Instantiates and activates; null when lilv cannot. maxBlock goes into the options.
    static std::unique_ptr<CLv2Instance> create(CLv2World& world, const LilvPlugin* plugin,
                                                double sampleRate, uint32_t maxBlock);
    ~CLv2Instance();
    CLv2Instance(const CLv2Instance&) = delete;
    CLv2Instance& operator=(const CLv2Instance&) = delete;

    LilvInstance* instance() const { return lilvInstance; }
    float& control(uint32_t index) { return controls[index]; }

    // One run of frames into left and right, with the given events in the sequence (frames
    // relative to the block, as given: tests may put them beyond it).
    void run(const std::vector<CTimedMidi>& events, uint32_t frames, float* left, float* right);
    // A raw sequence body for the next run (hostile tests): replaces the events' encoding.
    void runRaw(const std::vector<uint8_t>& sequence, uint32_t frames, float* left, float* right);
    // Renders as CPluginInstance::render does: blocks of at most blockSize, each event in the
    // block it falls in.
    void render(const std::vector<CTimedMidi>& messages, long frames, uint32_t blockSize,
                std::vector<float>& left, std::vector<float>& right);

    // What the plug-in wrote to its notify port in the last run.
    const LV2_Atom_Sequence* notifySequence() const {
        return reinterpret_cast<const LV2_Atom_Sequence*>(notifyBuffer.data());
    }

    // Through the plug-in's state interface.
    CStateProperties save();
    // The status restore returns. Threaded, the restore gets a worker schedule, as with a host
    // that restores while it runs (state:threadSafeRestore); runWorker then does the work the
    // plug-in scheduled and hands its answers back, as the worker and audio threads would.
    int restore(const CStateProperties& properties, bool threaded = false);
    void runWorker();
    // Through lilv: the state (ports and properties) as Turtle text, and back.
    std::string stateText();
    bool restoreText(const std::string& text);
    // Applies a preset of the world, its port values and its state, as hosts do.
    bool applyPreset(const std::string& presetUri);

private:
    CLv2Instance(CLv2World& world, const LilvPlugin* plugin);
    static void setPortValue(const char* symbol, void* user, const void* value, uint32_t size,
                             uint32_t type);
    static const void* portValue(const char* symbol, void* user, uint32_t* size, uint32_t* type);
    bool restoreState(const LilvState* state);
    void runPrepared(uint32_t frames, float* left, float* right);

    CLv2World& world;
    const LilvPlugin* plugin;
    LilvInstance* lilvInstance = nullptr;
    std::vector<float> controls;
    std::vector<uint64_t> eventBuffer; // 8-byte aligned, as atoms need
    std::vector<uint64_t> notifyBuffer;
    std::vector<LV2_Options_Option> options;
    int32_t blockLengths[2] = {}; // minimum and maximum
    uint32_t audioOutputs[2] = {};
    uint32_t sequenceType = 0;
    uint32_t chunkType = 0;
    uint32_t midiType = 0;
    float rate = 0.0f;
    std::mutex workLock;
    std::vector<std::vector<uint8_t>> scheduledWork;
};
