/*
 * Opens an X11 window on a connection of its own for a plug-in editor, and survives the loss of
 * that connection. The factory returns only once the window is mapped, since XGetImage fails on an
 * unmapped one. After a loss the lost flag stays set, and pump, capture and the destructor then
 * leave the display alone.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "tools/editor_host/host_window.h"

namespace {

class CX11HostWindow : public CHostWindow {
public:
    CX11HostWindow(Display* display, Window window, int width, int height)
        : display(display), window(window), width(width), height(height) {
        // Xlib's I/O error handler is process-wide and gets no user pointer, so the static member
        // tells it which connection is the host's.
        hostDisplay = display;
        XSetIOErrorHandler(hostIOError);
        // Xlib calls this exit handler after hostIOError returns, in place of ending the process.
        // It holds a raw this, so the object must outlive the connection.
        XSetIOErrorExitHandler(display, connectionLost, this);
    }
    ~CX11HostWindow() override {
        if (lost)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    void* handle() const override { return reinterpret_cast<void*>((uintptr_t)window); }

    void pump() override {
        // Events are read only to empty the queue. XPending can itself hit the lost connection, so
        // the flag is tested before each call.
        while (!lost && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    bool capture(std::vector<uint32_t>& pixels) override {
        if (lost)
            return false;
        XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image)
            return false;
        pixels.resize((size_t)width * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[(size_t)y * width + x] = (uint32_t)XGetPixel(image, x, y) & 0xffffff;
        XDestroyImage(image);
        return true;
    }

    bool drag(int, int, int, int) override { return false; }

private:
    // A host goes on when the X server goes away: it stops using the display.
    // Like a host that lets Xlib's default end the process on any display but its own: a
    // plug-in must not leave its lost connection to this handler.
    static int hostIOError(Display* display) {
        if (display != hostDisplay)
            _exit(3);
        return 0;
    }
    static Display* hostDisplay;
    static void connectionLost(Display*, void* self) {
        static_cast<CX11HostWindow*>(self)->lost = true;
    }

    bool lost = false;
    Display* display;
    Window window;
    int width;
    int height;
};

Display* CX11HostWindow::hostDisplay = nullptr;

} // namespace

CHostWindow* CHostWindow::create(int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    // Equal minimum and maximum ask the window manager for a fixed size, which capture relies on
    // when it reads width x height.
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, "TavornMicro editor host");
    // Selected before mapping, or the MapNotify awaited below might never be delivered.
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    return new CX11HostWindow(display, window, width, height);
}
