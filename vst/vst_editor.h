// The instrument's editor as a VST 2.4 plug-in shows it: answers the host's editor requests
// with CTavornEditor, which reaches the plug-in through a CVstEditController, and passes the
// plug-in's parameter changes on to it.
#pragma once

#include "editor/tavorn_editor.h"
#include "vst/audio_effect.h"
#include "vst/vst_edit_controller.h"

class CVstEditor : public AEffEditor {
public:
    explicit CVstEditor(AudioEffect* effect);

    // User-interface thread.
    bool getRect(ERect** rect) override;
    // Asks the host to resize its window (audioMasterSizeWindow) when the editor opens at
    // another size than getRect said.
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    // The arrow keys, for the knob under the mouse.
    bool onKeyDown(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers) override;
    bool setKnobMode(VstInt32 mode) override;
    bool isOpen() const override { return editor.isOpen(); }
    // Any thread.
    void setParameter(VstInt32 index, float value) override;

    CTavornEditor& getTavornEditor() { return editor; }

private:
    CVstEditController controller; // declared first: the editor uses it until it is gone
    CTavornEditor editor;
    ERect rect{};
};

// The factory the plug-in is given: a new CVstEditor for effect.
AEffEditor* createVstEditor(AudioEffect* effect);
