// A stand-in plug-in for the editor tests: 64 parameters holding their normalised values, a
// display text per parameter that a test can set, and the engine's habit of telling an open
// editor of every change. Calls to the host are recorded by a CHostCallback.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "tools/host_common/host_callback.h"
#include "vst/audio_effect.h"
#include "vst/vst_editor.h"

class CFakeSynth : public AudioEffectX {
public:
    explicit CFakeSynth(CHostCallback& host) : AudioEffectX(CHostCallback::callback, 1, 64) {
        getAeffect()->user = &host;
        for (float& v : values)
            v = 0.25f;
        setEditor(createVstEditor(this));
    }

    void processReplacing(float**, float**, VstInt32) override {}
    void setParameter(VstInt32 index, float value) override {
        if (index < 0 || index >= 64)
            return;
        values[index] = value;
        if (onSetParameter)
            onSetParameter(index, value);
        if (editor && editor->isOpen())
            editor->setParameter(index, value);
    }
    float getParameter(VstInt32 index) override {
        return index >= 0 && index < 64 ? values[index] : 0.0f;
    }
    void getParameterDisplay(VstInt32 index, char* text) override {
        if (!displays[index].empty())
            std::snprintf(text, 9, "%s",
                          displays[index] == "<empty>" ? "" : displays[index].c_str());
        else
            std::snprintf(text, 9, "%.4f", values[index]);
    }

    CVstEditor* vstEditor() { return static_cast<CVstEditor*>(editor); }
    CTavornEditor* tavornEditor() { return &vstEditor()->getTavornEditor(); }

    float values[64];
    std::string displays[64];
    std::function<void(int, float)> onSetParameter;
};
