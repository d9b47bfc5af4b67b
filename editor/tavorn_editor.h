// The instrument's editor: a fixed 868 x 444 window with the background picture, 56 knobs with
// their value labels and 8 on/off switches, one control per parameter, tagged with the
// parameter index. Moving a control is an automated parameter change; every parameter change
// the plug-in hands to setParameter shows on its control and label at the next idle.
#pragma once

#include <atomic>

#include "editor/control_layout.h"
#include "gui/aeff_gui_editor.h"
#include "gui/control.h"

class CBitmap;
class CLabel;

// The factory the plug-in is given: a new CTavornEditor for effect.
AEffEditor* createTavornEditor(AudioEffect* effect);

class CTavornEditor : public AEffGUIEditor, public CControlListener {
public:
    static constexpr int kBackgroundId = 128;
    static constexpr int kKnobId = 129;
    static constexpr int kSwitchId = 130;
    static constexpr int kKnobFrames = 270;
    static constexpr int kKnobFrameHeight = 48;
    static constexpr float kZoomFactor = 2.5f; // Shift drags over 500 pixels

    explicit CTavornEditor(AudioEffect* effect);
    ~CTavornEditor() override;

    bool getRect(ERect** rect) override;
    // Fails (false) when no window can be made, e.g. without a display.
    bool open(void* parentWindow) override;
    void close() override;
    // Any thread. On the user-interface thread the control and its label change at once;
    // from other threads the value is recorded and taken at the next idle.
    void setParameter(VstInt32 index, float value) override;
    void valueChanged(CDrawContext* context, CControl* control) override;

    // The controls of the open editor, null where a parameter has none of that kind.
    CControl* getKnob(int index) const { return inRange(index) ? knobs[index] : nullptr; }
    CControl* getSwitch(int index) const { return inRange(index) ? switches[index] : nullptr; }
    CLabel* getLabel(int index) const { return inRange(index) ? labels[index] : nullptr; }
    CBitmap* getBackgroundBitmap() const { return backgroundBitmap; }

protected:
    void idleWork() override;

private:
    static bool inRange(int index) { return (unsigned)index < kNumEditorParameters; }
    void createControls();
    void applyParameter(int index, float value);
    void refreshLabel(int index);

    ERect editorRect{};
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* knobBitmap = nullptr;
    CBitmap* switchBitmap = nullptr;
    CControl* knobs[kNumEditorParameters] = {};
    CControl* switches[kNumEditorParameters] = {};
    CLabel* labels[kNumEditorParameters] = {};

    // Values set from threads other than the user-interface thread, waiting for idle (atomics
    // start at zero).
    std::atomic<float> pendingValues[kNumEditorParameters];
    std::atomic<bool> pendingFlags[kNumEditorParameters];
    std::atomic<bool> anyPending{false};
};
