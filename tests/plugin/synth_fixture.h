// A CTavornSynth with a stand-in editor that is open and records what the plug-in tells it,
// plus byte views of the bank and the live settings and the parameters' display texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/tavorn_synth.h"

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
    CSynthFixture() : synth(std::make_unique<CTavornSynth>(nullptr, &makeEditorStub)) {}

    CTavornSynth& operator*() { return *synth; }
    CTavornSynth* operator->() { return synth.get(); }
    COpenEditorStub& editor() { return *static_cast<COpenEditorStub*>(synth->getEditor()); }

    std::vector<unsigned char> bankBytes() const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(synth->programs);
        return {bytes, bytes + kBankBytes};
    }
    std::vector<unsigned char> liveBytes() const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&synth->live);
        return {bytes, bytes + sizeof(LiveSettings)};
    }

    std::unique_ptr<CTavornSynth> synth;
};

// The parameter's display text as a host reads it.
inline std::string display(CTavornSynth& synth, int index) {
    char text[9];
    synth.getParameterDisplay(index, text);
    return text;
}

inline std::vector<unsigned char> recordBytes(const SynthProgram& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return {bytes, bytes + kProgramBytes};
}
