// The edit controller of a VST 2.4 plug-in: the editor's requests become AudioEffect's own
// public calls (getParameter, setParameterAutomated, getParameterDisplay, beginEdit, endEdit;
// a new window size becomes audioMasterSizeWindow),
// and the plug-in's news of a changed parameter go on to the editor listening.
#pragma once

#include "editor/edit_controller.h"
#include "vst/audio_effect.h"

class CVstEditController : public CEditController {
public:
    explicit CVstEditController(AudioEffect& effect) : effect(effect) {}

    float getValue(int index) override { return effect.getParameter(index); }
    void setValue(int index, float value) override { effect.setParameterAutomated(index, value); }
    void getDisplay(int index, char* text) override { effect.getParameterDisplay(index, text); }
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
