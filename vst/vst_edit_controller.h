// The edit controller of a VST 2.4 plug-in: the editor's requests become AudioEffect's own
// public calls (getParameter, setParameterAutomated, getParameterDisplay, beginEdit, endEdit;
// a new window size becomes audioMasterSizeWindow),
// and the plug-in's news of a changed parameter go on to the editor listening. The editor calls
// in from the host's window thread without passing the AEffect callbacks, so each call that
// converts a value takes the plug-in's floating-point mode here, as those callbacks do.
#pragma once

#include "editor/edit_controller.h"
#include "engine/float_mode_guard.h"
#include "vst/audio_effect.h"

class CVstEditController : public CEditController {
public:
    explicit CVstEditController(AudioEffect& effect) : effect(effect) {}

    float getValue(int index) override {
        CFloatModeGuard floatMode(CFloatModeGuard::Denormals::kKept);
        return effect.getParameter(index);
    }
    void setValue(int index, float value) override {
        CFloatModeGuard floatMode(CFloatModeGuard::Denormals::kKept);
        effect.setParameterAutomated(index, value);
    }
    void getDisplay(int index, char* text) override {
        CFloatModeGuard floatMode(CFloatModeGuard::Denormals::kKept);
        effect.getParameterDisplay(index, text);
    }
    void beginGesture(int index) override { effect.beginEdit(index); }
    void endGesture(int index) override { effect.endEdit(index); }
    void sizeChanged(int width, int height) override {
        if (audioMasterCallback host = effect.getAudioMaster())
            host(effect.getAeffect(), audioMasterSizeWindow, width, height, nullptr, 0.0f);
    }

    // From the plug-in's setParameter, on any thread.
    void parameterChanged(int index, float value) { notifyChanged(index, value); }

private:
    AudioEffect& effect;
};
