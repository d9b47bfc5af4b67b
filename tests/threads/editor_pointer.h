// Mouse input for an editor open inside one of our windows: finds the editor's child window and
// sends it a left-button drag with XSendEvent on a display connection of its own, so the
// editor's event handling runs on whichever thread reads its connection next.
#pragma once

#include <X11/Xlib.h>

class CEditorPointer {
public:
    // Null without a display.
    static CEditorPointer* create();
    ~CEditorPointer();
    CEditorPointer(const CEditorPointer&) = delete;
    CEditorPointer& operator=(const CEditorPointer&) = delete;

    // Presses at (x, y) of the editor inside parent, moves by dy in steps, releases. False
    // when parent has no child window.
    bool drag(Window parent, int x, int y, int dy);

private:
    explicit CEditorPointer(Display* display) : display(display) {}
    void send(Window target, int type, long mask, int x, int y, unsigned state);

    Display* display;
};
