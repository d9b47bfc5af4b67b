// The frame's window on one platform: shows the frame's back buffer, delivers mouse, wheel and
// key events to the frame and draws text. One implementation per back end.
#pragma once

#include <cstdint>

#include "gui/geometry.h"

class CFrame;
class CTextPainter;

class CPlatformWindow {
public:
    virtual ~CPlatformWindow() = default;
    // Copies area of the frame's back buffer to the screen.
    virtual void present(const CRect& area) = 0;
    // Handles the window events that are waiting (a no-op where the system dispatches them).
    virtual void handleEvents() {}
    virtual CTextPainter& textPainter() = 0;
    // Keeps the mouse events coming to this window while a button is held.
    virtual void captureMouse(bool /*state*/) {}
    // The system's id of the window (an X11 window id, an HWND), 0 where there is none; hosts
    // that embed a window by its id (LV2 X11 UIs) are given it.
    virtual uintptr_t nativeWindow() const { return 0; }
};

// Creates the window of frame as a child of parent (HWND, X11 window id, or anything non-null
// for the offscreen back end); null when that fails (no display, no parent).
CPlatformWindow* createPlatformWindow(CFrame* frame, void* parent);
