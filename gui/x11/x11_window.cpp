/*
 * Opens a child window in the host's window, feeds its X events to the frame and copies the
 * frame's back buffer to the screen. create checks the visual and the parent, and the constructor
 * then starts the watcher thread, which does not read events itself but wakes the editor. Input
 * travels from handleEvents through handleEvent to the frame, and pixels come back through
 * present. The flags lost and windowGone stop drawing once the connection or the window has died,
 * and they decide what the destructor may still release.
 */
#include "gui/x11/x11_window.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui/x11/x11_error_handlers.h"

namespace {

constexpr int kWatchIntervalMs = 20;

// Turns an X state mask into the frame's button and modifier bits. X reports the state as it was
// just before the event, so a press does not yet contain its own button and a release still does;
// handleEvent corrects for both.
int buttonsOf(unsigned state) {
    int buttons = 0;
    if (state & Button1Mask)
        buttons |= kLButton;
    if (state & Button2Mask)
        buttons |= kMButton;
    if (state & Button3Mask)
        buttons |= kRButton;
    if (state & ShiftMask)
        buttons |= kShift;
    if (state & ControlMask)
        buttons |= kControl;
    if (state & Mod1Mask)
        buttons |= kAlt;
    return buttons;
}

// Gives 0 for buttons the frame has no bit for, the wheel's Button4 and Button5 among them, and
// callers use that 0 to ignore the event.
int buttonOf(unsigned button) {
    switch (button) {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    default:
        return 0;
    }
}

} // namespace

CPlatformWindow* createPlatformWindow(CFrame* frame, void* parent) {
    return CX11Window::create(frame, (Window)(uintptr_t)parent);
}

CUiScale systemUiScale(void* /*parent*/) {
    // Xft.dpi belongs to the display, whichever window the editor opens in. Xlib reads the
    // resources (RESOURCE_MANAGER, which xrdb sets) when it connects.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    // The resource string belongs to the display, so it has to be read before XCloseDisplay frees
    // it.
    double dpi = xftDpiOf(XResourceManagerString(display));
    XCloseDisplay(display);
    return dpi > 0.0 ? CUiScale::fromDpi(dpi) : CUiScale();
}

CX11Window* CX11Window::create(CFrame* frame, Window parent) {
    if (!parent)
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    // present sends the back buffer's words unconverted, so the visual must keep red, green and
    // blue in exactly these bits.
    if (depth < 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
        visual->blue_mask != 0xff) {
        XCloseDisplay(display);
        return nullptr;
    }
    // A parent id that is no window fails the open instead of ending the host's process.
    x11ErrorHandlers::add(display);
    const CRect& size = frame->getViewSize();
    XWindowAttributes parentAttributes;
    Window window = 0;
    if (XGetWindowAttributes(display, parent, &parentAttributes))
        window = XCreateSimpleWindow(display, parent, size.left, size.top, size.width(),
                                     size.height(), 0, 0, 0);
    // XCreateSimpleWindow returns an id without waiting for the server, so a refusal arrives
    // later. The round trip brings it in before errorsOf is asked.
    XSync(display, False);
    if (!window || x11ErrorHandlers::errorsOf(display)) {
        x11ErrorHandlers::remove(display);
        XCloseDisplay(display);
        return nullptr;
    }
    // StructureNotify: a DestroyNotify says the host destroyed its window, and ours with it.
    XSelectInput(display, window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     KeyPressMask | EnterWindowMask | StructureNotifyMask);
    // The image reads the frame's back buffer in place (0x00RRGGBB words).
    CPixelBuffer& buffer = const_cast<CPixelBuffer&>(frame->getBackBuffer());
    // XCreateImage keeps the pointer and does not copy the pixels: the back buffer must keep its
    // address and size for as long as this window lives. Rows are width * 4 bytes with no padding,
    // so 300 pixels take 1200 bytes.
    XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0, (char*)buffer.data(),
                                 buffer.width(), buffer.height(), 32, buffer.width() * 4);
    if (!image) {
        XDestroyWindow(display, window);
        // Errors of the destroy request must arrive while the display is still registered, so the
        // sync comes before remove.
        XSync(display, False);
        x11ErrorHandlers::remove(display);
        XCloseDisplay(display);
        return nullptr;
    }
    XMapWindow(display, window);
    XFlush(display);
    return new CX11Window(frame, display, window, image);
}

CX11Window::CX11Window(CFrame* frame, Display* display, Window window, XImage* image)
    : frame(frame), display(display), window(window), image(image) {
    gc = XCreateGC(display, window, 0, nullptr);
    // Xlib calls this after handleIOError returns; its default would end the process. It is set
    // before the watcher starts, and it gets this object as its argument.
    XSetIOErrorExitHandler(display, connectionLost, this);
    // Started last, because the thread uses display, frame and the flags at once.
    watcher = std::thread([this] { watchConnection(); });
}

void CX11Window::connectionLost(Display*, void* window) {
    // Returning instead of exiting keeps the host alive; the display is not used again.
    static_cast<CX11Window*>(window)->lost = true;
}

CX11Window::~CX11Window() {
    // Set before the join, or the thread would never leave its loop. The join can last one poll
    // timeout plus a fill-in already under way, and nothing may be freed before it ends.
    stopping = true;
    watcher.join();
    // XDestroyImage also frees the data it points to, so the pointer is cleared first.
    image->data = nullptr; // the buffer belongs to the frame
    XDestroyImage(image);
    if (lost) {
        x11ErrorHandlers::remove(display);
        return; // a dead connection cannot be closed cleanly; its memory is left
    }
    XFreeGC(display, gc);
    if (!windowGone)
        XDestroyWindow(display, window);
    // Errors of these last requests (the window may be gone all the same) are still ours.
    XSync(display, False);
    x11ErrorHandlers::remove(display);
    XCloseDisplay(display);
}

void CX11Window::watchConnection() {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (!stopping) {
        // Waits for readable data without taking it; the events stay for handleEvents. The timeout
        // gives the editor its turn even when X is silent.
        poll(&connection, 1, kWatchIntervalMs);
        // On a closed connection poll returns at once, so the sleep keeps this loop from spinning
        // until the destructor stops it.
        if (lost) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWatchIntervalMs));
            continue;
        }
        CGuiEditor* editor = frame->getEditor();
        if (!stopping && editor)
            editor->fillInForHostIdle();
    }
}

void CX11Window::present(const CRect& area) {
    // An exposed area may reach past the buffer, and XPutImage must not read outside it. Source
    // and destination share one position because the image covers the window from its origin.
    CRect r = area.intersect(frame->getBackBuffer().bounds());
    if (r.isEmpty() || lost || windowGone)
        return;
    XPutImage(display, window, gc, image, r.left, r.top, r.left, r.top, r.width(), r.height());
    // Without the flush the request could wait in Xlib's output buffer until a later call sends
    // it.
    XFlush(display);
}

void CX11Window::handleEvents() {
    // lost is tested again before each XPending, since the connection can die while an event is
    // read or handled. XPending makes sure that XNextEvent does not block.
    while (!lost && XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        handleEvent(event);
    }
}

void CX11Window::handleEvent(XEvent& event) {
    switch (event.type) {
    case Expose:
        present({event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                 event.xexpose.y + event.xexpose.height});
        break;
    case ButtonPress: {
        CPoint where{event.xbutton.x, event.xbutton.y};
        // Other buttons still held are dropped here, so onMouseDown gets the newly pressed button
        // and the modifiers alone.
        int modifiers = buttonsOf(event.xbutton.state) & (kShift | kControl | kAlt);
        if (event.xbutton.button == Button4 || event.xbutton.button == Button5)
            frame->onWheel(where, event.xbutton.button == Button4 ? 1.0f : -1.0f, modifiers);
        else if (int button = buttonOf(event.xbutton.button))
            frame->onMouseDown(where, button | modifiers);
        break;
    }
    case ButtonRelease:
        // The released button is taken out of the state: letting go of the left button with Shift
        // held reports kShift alone.
        if (buttonOf(event.xbutton.button))
            frame->onMouseUp({event.xbutton.x, event.xbutton.y},
                             buttonsOf(event.xbutton.state) & ~buttonOf(event.xbutton.button));
        break;
    case MotionNotify: {
        // Only the latest position of a run of motion events matters.
        while (XCheckTypedWindowEvent(display, window, MotionNotify, &event)) {
        }
        frame->onMouseMoved({event.xmotion.x, event.xmotion.y}, buttonsOf(event.xmotion.state));
        break;
    }
    case DestroyNotify:
        if (event.xdestroywindow.window == window)
            windowGone = true;
        break;
    // Entering counts as a move, so the frame knows the pointer's position before the first motion
    // event.
    case EnterNotify:
        frame->onMouseMoved({event.xcrossing.x, event.xcrossing.y},
                            buttonsOf(event.xcrossing.state));
        break;
    case KeyPress: {
        // Index 0 is the key's unshifted symbol, so an arrow is recognised with Shift held too;
        // the modifiers go along separately.
        KeySym key = XLookupKeysym(&event.xkey, 0);
        int direction =
            key == XK_Up || key == XK_Right ? 1 : (key == XK_Down || key == XK_Left ? -1 : 0);
        if (direction)
            frame->onArrowKey(direction, buttonsOf(event.xkey.state));
        break;
    }
    default:
        break;
    }
}
