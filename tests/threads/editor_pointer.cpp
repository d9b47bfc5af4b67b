/*
 * Plays a left-button drag into the topmost child of a given window as synthetic X events: one
 * press, a few motions, one release. Each event is built and queued by one helper, and the display
 * connection is flushed once at the end.
 */
#include "tests/threads/editor_pointer.h"

#include <cstring>

namespace {

constexpr int kDragSteps = 4;

} // namespace

CEditorPointer* CEditorPointer::create() {
    Display* display = XOpenDisplay(nullptr);
    return display ? new CEditorPointer(display) : nullptr;
}

CEditorPointer::~CEditorPointer() {
    XCloseDisplay(display);
}

bool CEditorPointer::drag(Window parent, int x, int y, int dy) {
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
        return false;
    // XQueryTree lists children from bottom to top, so the last one is topmost.
    Window editor = count ? children[count - 1] : 0;
    if (children)
        XFree(children);
    if (!editor)
        return false;
    send(editor, ButtonPress, ButtonPressMask, x, y, 0);
    // With dy = -20 the offsets are -5, -10, -15 and -20, so the last motion already lies where
    // the button is released.
    for (int step = 1; step <= kDragSteps; ++step)
        send(editor, MotionNotify, PointerMotionMask | Button1MotionMask, x,
             y + dy * step / kDragSteps, Button1Mask);
    send(editor, ButtonRelease, ButtonReleaseMask, x, y + dy, Button1Mask);
    XFlush(display);
    return true;
}

void CEditorPointer::send(Window target, int type, long mask, int x, int y, unsigned state) {
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    // Button and motion events share the fields set here.
    XButtonEvent& button = event.xbutton;
    button.type = type;
    button.display = display;
    button.window = target;
    button.root = DefaultRootWindow(display);
    button.time = CurrentTime;
    button.x = x;
    button.y = y;
    button.x_root = x;
    button.y_root = y;
    button.state = state;
    button.same_screen = True;
    // The two event structures differ after state: one holds is_hint where the other holds the
    // button number, so only the matching field is written.
    if (type == MotionNotify)
        event.xmotion.is_hint = NotifyNormal;
    else
        button.button = Button1;
    XSendEvent(display, target, False, mask, &event);
}
