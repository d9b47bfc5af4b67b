#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tools/editor_host/host_window.h"

namespace {

class CX11HostWindow : public CHostWindow {
public:
    CX11HostWindow(Display* display, Window window, int width, int height)
        : display(display), window(window), width(width), height(height) {}
    ~CX11HostWindow() override {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    void* handle() const override { return reinterpret_cast<void*>((uintptr_t)window); }

    void pump() override {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    bool capture(std::vector<uint32_t>& pixels) override {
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
    Display* display;
    Window window;
    int width;
    int height;
};

} // namespace

CHostWindow* CHostWindow::create(int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height,
                                        0, 0, 0);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, "TavornMicro editor host");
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
