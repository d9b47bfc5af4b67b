// The VST 2.4 instrument with a stand-in editor that is open and records what the plug-in tells
// it, plus views of the bank, the engine's settings and the parameters' display texts.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vst/tavorn_vst.h"

struct EditorCall {
    VstInt32 index;
    float value;
};

class COpenEditorStub : public AEffEditor {
public:
    explicit COpenEditorStub(AudioEffect* effect) : AEffEditor(effect) {}
    bool isOpen() const override { return true; }
    void setParameter(VstInt32 index, float value) override { calls.push_back({index, value}); }
    std::vector<EditorCall> calls;
};

inline AEffEditor* makeEditorStub(AudioEffect* effect) {
    return new COpenEditorStub(effect);
}

class CSynthFixture {
public:
    CSynthFixture() : synth(std::make_unique<CTavornVst>(nullptr, &makeEditorStub)) {}

    CTavornVst& operator*() { return *synth; }
    CTavornVst* operator->() { return synth.get(); }
    COpenEditorStub& editor() { return *static_cast<COpenEditorStub*>(synth->getEditor()); }
    CEngine& engine() { return synth->model().engine(); }

    const SynthProgram& record(int program) const { return synth->model().program(program); }
    // The settings the engine plays from at its next block.
    const EngineSettings& live() { return engine().exchange().incoming(); }
    // The voice with every announced setting taken, as the next block takes them.
    const CVoice& voice() {
        engine().takeSettings();
        return engine().voiceState();
    }

    std::vector<unsigned char> bankBytes() const {
        void* data = nullptr;
        const VstInt32 size = synth->getChunk(&data, false);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return {bytes, bytes + size};
    }
    std::vector<unsigned char> liveBytes() {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&live());
        return {bytes, bytes + sizeof(EngineSettings)};
    }

    // Loads the bank as it is now with change applied to its records, as a host restores a bank.
    template <typename Change> void loadChangedBank(Change change) {
        std::vector<unsigned char> bytes = bankBytes();
        change(reinterpret_cast<SynthProgram*>(bytes.data()));
        synth->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false);
    }

    // One MIDI message due at the next block's first sample, and a block of frames samples.
    void midi(int status, int data1, int data2) {
        VstMidiEvent event = vstMidiEvent(status, data1, data2);
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
        synth->processEvents(&list);
    }
    void render(int frames) {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        float* outputs[2] = {left.data(), right.data()};
        synth->processReplacing(nullptr, outputs, frames);
    }

    std::unique_ptr<CTavornVst> synth;
};

// The parameter's display text as a host reads it.
inline std::string display(CTavornVst& synth, int index) {
    char text[9];
    synth.getParameterDisplay(index, text);
    return text;
}

inline std::vector<unsigned char> recordBytes(const SynthProgram& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return {bytes, bytes + kProgramBytes};
}
