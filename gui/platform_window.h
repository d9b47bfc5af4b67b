// The frame's window on one platform: shows the frame's back buffer, delivers mouse, wheel and
// key events to the frame and draws text. One implementation per back end.
#pragma once

#include <atomic>
#include <cstdint>

#include "gui/geometry.h"
#include "gui/ui_scale.h"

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

    // The system said the window's DPI changed (it moved to a monitor of another DPI): any
    // thread. takeDpiChange() answers true once for each such news.
    void noteDpiChange() { dpiChanged.store(true); }
    bool takeDpiChange() { return dpiChanged.exchange(false); }

private:
    std::atomic<bool> dpiChanged{false};
};

// Creates the window of frame as a child of parent (HWND, X11 window id, or anything non-null
// for the offscreen back end); null when that fails (no display, no parent).
CPlatformWindow* createPlatformWindow(CFrame* frame, void* parent);

// The scale the system asks for in parent, or before a window exists when parent is null:
// the DPI of the parent's monitor on Windows (of the system without a parent), Xft.dpi from the
// X resource database on X11, 1x offscreen.
CUiScale systemUiScale(void* parent);
