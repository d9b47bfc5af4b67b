// The instrument's editor: an 868 x 444 window at 1x (1302 x 666 at 1.5x, 1736 x 888 at 2x, the
// scale the system asks for) with the background picture, 56 knobs with their value labels and
// 8 on/off switches, one control per parameter, tagged with the parameter index. Moving a
// control is a change the user made through the edit controller; every change the controller
// reports shows on its control and label at the next idle.
//
// Its bitmaps are the process's shared ones (CBitmap::shared), taken at open: nothing is
// decoded before the first open. The knob strip and the switch are given back at every close;
// the background is kept from the first open until the editor is destroyed (or another scale
// opens), so reopening decodes nothing while any editor of the process holds the pictures.
//
// When the system says the window's DPI changed (Windows, on a move to another monitor), the
// next idle builds the window again at the scale now asked for and tells the controller of the
// new size.
#pragma once

#include <atomic>
#include <memory>

#include "editor/control_layout.h"
#include "editor/edit_controller.h"
#include "gui/control.h"
#include "gui/gui_editor.h"
#include "gui/ui_scale.h"

class CBitmap;
class CLabel;

class CTavornEditor : public CGuiEditor, public CControlListener, public CEditController::Listener {
public:
    static constexpr float kZoomFactor = 2.5f; // Shift drags over 500 pixels

    explicit CTavornEditor(CEditController& controller);
    ~CTavornEditor() override;

    // The window's size in screen pixels: that of the open window, else the one the next open
    // is expected to make (decided once until then).
    CRect getSize() const;
    // The scale of the open window, else the one the next open is expected to use.
    CUiScale getScale() const;
    // Fails (false) when no window can be made, e.g. without a display.
    bool open(void* parentWindow) override;
    void close() override;
    // Any thread. On the user-interface thread the control and its label change at once (and no
    // call to the host runs); from other threads the value is recorded and taken at the next
    // idle.
    void parameterChanged(int index, float value) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;

    // The controls of the open editor, null where a parameter has none of that kind.
    CControl* getKnob(int index) const {
        return controls && inRange(index) ? controls->knobs[index] : nullptr;
    }
    CControl* getSwitch(int index) const {
        return controls && inRange(index) ? controls->switches[index] : nullptr;
    }
    CLabel* getLabel(int index) const {
        return controls && inRange(index) ? controls->labels[index] : nullptr;
    }
    // Null before the first open.
    CBitmap* getBackgroundBitmap() const { return backgroundBitmap; }

protected:
    void idleWork() override;

private:
    static bool inRange(int index) { return (unsigned)index < kNumEditorParameters; }
    static CRect sizeAt(CUiScale scale) {
        return {0, 0, scale.pixels(kEditorWidth), scale.pixels(kEditorHeight)};
    }
    // The parameter a control's tag names, or -1 for none (a tag above 63 taken as unsigned).
    static int parameterOf(const CControl* control);
    void followDpiChange();
    void takeBitmaps(CUiScale scale);
    void createControls(CUiScale scale);
    void applyParameter(int index, float value);
    void refreshLabel(int index);

    CEditController& controller;
    // What the host was told by getSize while closed, until the next open or close decides again.
    mutable CUiScale expectedScale;
    mutable bool scaleExpected = false;
    void* parent = nullptr; // of the open window
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* knobBitmap = nullptr;
    CBitmap* switchBitmap = nullptr;
    // The open window's controls (its frame owns them), by parameter; made at open, so a
    // closed editor keeps no room for them.
    struct WindowControls {
        CControl* knobs[kNumEditorParameters] = {};
        CControl* switches[kNumEditorParameters] = {};
        CLabel* labels[kNumEditorParameters] = {};
    };
    std::unique_ptr<WindowControls> controls;

    // Values set from threads other than the user-interface thread, waiting for idle (atomics
    // start at zero).
    std::atomic<float> pendingValues[kNumEditorParameters];
    std::atomic<bool> pendingFlags[kNumEditorParameters];
    std::atomic<bool> anyPending{false};
};
