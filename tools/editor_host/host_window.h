// A top-level window of the editor host, at the top left of the screen, that a plug-in's editor
// opens inside. One implementation per platform (X11, Win32).
#pragma once

#include <cstdint>
#include <vector>

class CHostWindow {
public:
    // Null when no window can be made (no display).
    static CHostWindow* create(int width, int height);
    virtual ~CHostWindow() = default;

    // What effEditOpen gets: an X11 window id or an HWND.
    virtual void* handle() const = 0;
    // Handles the window system's pending events.
    virtual void pump() = 0;
    // The window's pixels as seen on screen, 0x00RRGGBB, rows top to bottom.
    virtual bool capture(std::vector<uint32_t>& pixels) = 0;
    // Sends a left-button drag from (x, y) by (dx, dy) in steps, as mouse messages to the
    // editor's window; false where the platform leaves input to an outside tool (X11: xdotool).
    virtual bool drag(int x, int y, int dx, int dy) = 0;
};
