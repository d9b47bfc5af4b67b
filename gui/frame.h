// The editor's window content: a background bitmap and the controls on it, drawn into a back
// buffer. Controls are drawn in the order they were added, and only at idle; the platform
// window then shows what changed.
#pragma once

#include <vector>

#include "gui/draw_context.h"
#include "gui/geometry.h"
#include "gui/pixel_buffer.h"
#include "gui/ui_scale.h"

class CGuiEditor;
class CBitmap;
class CControl;
class CPlatformWindow;

// How knobs follow a drag, which a host may choose.
enum CKnobMode : int { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

class CFrame {
public:
    // Opens the platform window inside parent; isOpen() tells whether that worked. size is in
    // screen pixels; scale says how large the controls and their text are drawn.
    CFrame(const CRect& size, void* parent, CGuiEditor* editor, CUiScale scale = {});
    ~CFrame(); // deletes every control
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    bool isOpen() const { return window != nullptr; }
    void setBackground(CBitmap* bitmap);
    // Takes ownership of control.
    void addView(CControl* control);
    CGuiEditor* getEditor() const { return editor; }
    CUiScale getScale() const { return scale; }
    // How the knobs follow a drag (CKnobMode); linear in a new frame.
    void setKnobMode(int mode) { knobMode = mode; }
    int getKnobMode() const { return knobMode; }
    const CRect& getViewSize() const { return size; }
    const std::vector<CControl*>& getViews() const { return views; }

    // Draws every control that changed and shows the result.
    void idle();
    // Redraws the background and every control (the first picture).
    void drawAll();
    const CPixelBuffer& getBackBuffer() const { return backBuffer; }
    CDrawContext* getDrawContext() { return context; }
    CPlatformWindow* getPlatformWindow() const { return window; }
    // How many control pictures have been drawn so far (one per control per redraw).
    long getControlDraws() const { return controlDraws; }

    // Events from the platform window; positions in frame pixels.
    void onMouseDown(CPoint where, int buttons);
    void onMouseMoved(CPoint where, int buttons);
    void onMouseUp(CPoint where, int buttons);
    // The window lost the mouse during a press (another window took it): the gesture ends
    // where the mouse was last seen.
    void onMouseLost();
    void onWheel(CPoint where, float notches, int buttons);
    // direction +1 for up or right, -1 for down or left; goes to the control under the mouse.
    bool onArrowKey(int direction, int buttons);

private:
    CControl* controlAt(CPoint where) const;
    void drawControl(CControl* control);
    void restoreBackground(const CRect& area);

    CRect size;
    CGuiEditor* editor;
    CUiScale scale;
    int knobMode = kLinearMode;
    CBitmap* background = nullptr;
    std::vector<CControl*> views;
    CPixelBuffer backBuffer;
    CPlatformWindow* window = nullptr;
    CDrawContext* context = nullptr;
    CControl* mouseControl = nullptr; // the control a button press went to, until release
    CControl* hoverControl = nullptr;
    CPoint lastMouse;
    bool everDrawn = false;
    long controlDraws = 0;
};
