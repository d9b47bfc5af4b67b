// Drives one instrument as a host would: queue MIDI events with offsets, render blocks, read
// the output. Engine settings can be written directly, as the plug-in model writes them, and
// take effect at the next block. Records the automation the instrument reports to its host.
#pragma once

#include "engine/settings_exchange.h"
#include "vst/tavorn_vst.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

struct AutomationRecord {
    VstInt32 index;
    float value;
};

class CSynthHarness {
public:
    explicit CSynthHarness(bool withHost = false)
        : synth(std::make_unique<CTavornVst>(withHost ? &hostCallback : nullptr)) {
        automation().clear();
    }

    CTavornVst& operator*() { return *synth; }
    CTavornVst* operator->() { return synth.get(); }
    CEngine& engine() { return synth->model().engine(); }
    const CVoice& voice() { return engine().voiceState(); }

    // The settings the next block plays from; announce what a change must reach.
    EngineSettings& live() { return engine().exchange().incoming(); }
    void announce(SettingsChange change) { engine().exchange().announce(change); }

    // The playing cutoff at once, as a program change takes it, with the unit settings of live().
    void setPlayingCutoff(float hz) {
        live().cutoff = hz;
        engine().exchange().announce(SettingsChange::kProgram, hz);
    }

    // Loads the bank as it is now with change applied to its records, as a host restores a bank.
    template <typename Change> void loadChangedBank(Change change) {
        void* data = nullptr;
        const VstInt32 size = synth->getChunk(&data, false);
        std::vector<SynthProgram> records(kNumPrograms);
        std::memcpy(records.data(), data, static_cast<size_t>(size));
        change(records.data());
        synth->setChunk(records.data(), size, false);
    }
    const SynthProgram& record(int32_t program) { return synth->model().program(program); }

    // Sets every oscillator's wave; the triangle starts at -1, so a note sounds on its first
    // sample.
    void setAllWaves(int32_t wave) {
        for (OscillatorSettings& osc : live().osc)
            osc.wave = wave;
    }

    void queue(int32_t offset, int status, int data1, int data2) {
        pending.push_back(vstMidiEvent(status, data1, data2, offset));
    }
    void noteOn(int32_t offset, int key, int velocity = 100) { queue(offset, 0x90, key, velocity); }
    void noteOff(int32_t offset, int key) { queue(offset, 0x80, key, 0); }
    void controller(int32_t offset, int number, int value) { queue(offset, 0xB0, number, value); }

    // Hands the queued events to processEvents in one list, in the order they were queued.
    void sendEvents() {
        std::vector<char> storage(sizeof(VstEvents) + pending.size() * sizeof(VstEvent*));
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = static_cast<VstInt32>(pending.size());
        auto** pointers = list->events;
        for (size_t n = 0; n < pending.size(); ++n)
            pointers[n] = reinterpret_cast<VstEvent*>(&pending[n]);
        synth->processEvents(list);
        pending.clear();
    }

    // frames samples into outputs, replacing or added to them, with settings written since the
    // last block in effect.
    void renderInto(float** outputs, int32_t frames, bool replacing) {
        announce(SettingsChange::kValues);
        if (replacing)
            synth->processReplacing(nullptr, outputs, frames);
        else
            synth->process(nullptr, outputs, frames);
    }

    // Sends the queued events and renders frames samples (replacing) into left/right.
    void render(int32_t frames) {
        sendEvents();
        left.assign(static_cast<size_t>(frames), 0.0f);
        right.assign(static_cast<size_t>(frames), 0.0f);
        float* outputs[2] = {left.data(), right.data()};
        renderInto(outputs, frames, true);
    }

    // Index of the first sample whose left or right value is not zero, or -1.
    int32_t firstSound() const {
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0.0f || right[i] != 0.0f)
                return static_cast<int32_t>(i);
        return -1;
    }

    std::unique_ptr<CTavornVst> synth;
    std::vector<VstMidiEvent> pending;
    std::vector<float> left;
    std::vector<float> right;

    // What the synth reported with audioMasterAutomate since the last harness with a host was
    // created.
    static std::vector<AutomationRecord>& automation() {
        static std::vector<AutomationRecord> records;
        return records;
    }

private:
    static VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr,
                                              void*, float opt) {
        if (opcode == audioMasterVersion)
            return 2400;
        if (opcode == audioMasterAutomate)
            automation().push_back({index, opt});
        return 0;
    }
};

// FNV-1a over the bit patterns of a run of floats.
inline uint64_t hashSamples(const std::vector<float>& samples,
                            uint64_t hash = 1469598103934665603ull) {
    for (float sample : samples) {
        uint32_t bits;
        std::memcpy(&bits, &sample, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (bits >> (8 * byte)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}
