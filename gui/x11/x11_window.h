// The X11 back end: a child window of the window id the host gives, on a display connection
// of its own, showing the frame's back buffer with XPutImage. Events are read at every idle.
// Because some Linux hosts call idle rarely or never, a small thread wakes on the connection
// (or every 20 ms) and lets the editor fill in for the host's idle (fillInForHostIdle); the
// editor's lock keeps the two threads apart.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <thread>

#include "gui/glyph_text_painter.h"
#include "gui/platform_window.h"

class CX11Window : public CPlatformWindow {
public:
    // Null when there is no display, the parent is not a window or the visual is not 24-bit
    // true colour.
    static CX11Window* create(CFrame* frame, Window parent);
    ~CX11Window() override;

    void present(const CRect& area) override;
    void handleEvents() override;
    CTextPainter& textPainter() override { return painter; }
    uintptr_t nativeWindow() const override { return window; }

private:
    CX11Window(CFrame* frame, Display* display, Window window, XImage* image);
    void handleEvent(XEvent& event);
    void watchConnection();
    static void connectionLost(Display* display, void* window);

    CFrame* frame;
    Display* display;
    Window window;
    GC gc;
    XImage* image;
    CGlyphTextPainter painter;
    std::atomic<bool> stopping{false};
    // Set when the X server went away: nothing touches the display any more.
    std::atomic<bool> lost{false};
    // Set when the host destroyed the parent window, and with it ours: nothing is drawn any more.
    bool windowGone = false;
    std::thread watcher;
};
