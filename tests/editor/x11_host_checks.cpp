// Hosts that the plug-in's X11 editor must not harm, played through the built .so under Xvfb.
//
//   tavorn-x11-host-checks host-lock PLUGIN
//       The host never idles, so the editor's own thread takes a click on a knob and reports the
//       gesture, while the host's user-interface thread holds the host's lock and sets a
//       parameter. Neither may wait for the other.
//   tavorn-x11-host-checks rare-idle PLUGIN
//       The host idles, but only every 250 ms, so the editor's own thread takes a click while
//       the host is between idles: the host still hears of the gesture on its own thread.
//   tavorn-x11-host-checks handlers PLUGIN
//       The host has X error handlers of its own. Two instances open and close their editors,
//       the plug-in is unloaded, then the host's display connection breaks: the host's handlers
//       are in place again and the host's I/O error handler is the one that runs.
//   tavorn-x11-host-checks parent-gone PLUGIN
//       The host destroys its window under the open editor; the editor then draws and closes,
//       and the host lives on.
//
// Exit 0 when the host came through; a watchdog ends a check that hangs with exit 2.
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "tools/host_common/plugin_library.h"

namespace {

constexpr int kWatchdogSeconds = 20;
constexpr int kWidth = 868, kHeight = 444;
constexpr int kPanningX = 332, kPanningY = 64; // the centre of the Panning knob

// The host's own lock, which its callback takes for what the editor reports.
std::mutex hostLock;
std::atomic<int> beginEdits{0}, endEdits{0};
// Set when the plug-in called the host from a thread other than the host's own.
std::atomic<bool> calledFromAnotherThread{false};
std::thread::id hostThread;

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterAutomate: {
        std::lock_guard<std::mutex> guard(hostLock);
        if (std::this_thread::get_id() != hostThread)
            calledFromAnotherThread = true;
        if (opcode == audioMasterBeginEdit)
            ++beginEdits;
        if (opcode == audioMasterEndEdit)
            ++endEdits;
        return 1;
    }
    default:
        return 0;
    }
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
}

// A new instance with its editor open in parent, or null (said on stdout).
AEffect* openWithEditor(const CPluginLibrary& library, Window parent) {
    AEffect* effect = library.entry()(hostCallback);
    if (effect)
        dispatch(effect, effOpen);
    if (!effect || !dispatch(effect, effEditOpen, (void*)(uintptr_t)parent)) {
        std::printf("the editor did not open\n");
        return nullptr;
    }
    return effect;
}

void idle(AEffect* effect, int times) {
    for (int i = 0; i < times; ++i) {
        dispatch(effect, effEditIdle);
        sleepMs(30);
    }
}

Window openHostWindow(Display* display) {
    Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            return window;
    }
}

// The editor's window: the one child of the host's window.
Window childOf(Display* display, Window parent) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    Window child = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) && count > 0)
        child = children[0];
    if (children)
        XFree(children);
    return child;
}

void sendButton(Display* display, Window window, int type, int x, int y) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
               &event);
    XFlush(display);
}

// The host's own window on a display of its own, with an instance's editor open inside.
struct CHostWithEditor {
    Display* display = nullptr;
    Window parent = 0;
    AEffect* effect = nullptr;

    bool open(const CPluginLibrary& library) {
        display = XOpenDisplay(nullptr);
        parent = openHostWindow(display);
        effect = openWithEditor(library, parent);
        return effect != nullptr;
    }
};

// Closes the editor and the instance; true when the host heard of exactly one gesture.
bool closeAfterOneGesture(AEffect* effect) {
    dispatch(effect, effEditClose);
    dispatch(effect, effClose);
    std::printf("beginEdit %d, endEdit %d\n", beginEdits.load(), endEdits.load());
    return beginEdits == 1 && endEdits == 1;
}

int hostLockCheck(const CPluginLibrary& library) {
    CHostWithEditor host;
    if (!host.open(library))
        return 1;
    sleepMs(300); // no idle: the editor's own thread shows the window
    Window editor = childOf(host.display, host.parent);
    {
        std::lock_guard<std::mutex> held(hostLock);
        sendButton(host.display, editor, ButtonPress, kPanningX, kPanningY);
        sleepMs(300); // the editor's thread takes the press and tells the host of the gesture
        host.effect->setParameter(host.effect, 1, 0.25f);
    }
    sendButton(host.display, editor, ButtonRelease, kPanningX, kPanningY);
    sleepMs(300);
    return closeAfterOneGesture(host.effect) ? 0 : 1;
}

int rareIdleCheck(const CPluginLibrary& library) {
    CHostWithEditor host;
    if (!host.open(library))
        return 1;
    Window editor = 0;
    for (int step = 0; step < 12; ++step) { // 3 seconds, idle every 250 ms
        dispatch(host.effect, effEditIdle);
        if (step == 2)
            editor = childOf(host.display, host.parent);
        if (step == 4)
            sendButton(host.display, editor, ButtonPress, kPanningX, kPanningY);
        if (step == 6)
            sendButton(host.display, editor, ButtonRelease, kPanningX, kPanningY);
        sleepMs(250);
    }
    std::printf("host calls %s\n",
                calledFromAnotherThread ? "came from another thread" : "all on the host's thread");
    return closeAfterOneGesture(host.effect) && !calledFromAnotherThread ? 0 : 1;
}

Display* hostDisplay = nullptr;
bool handlersRestored = false;

int hostXError(Display*, XErrorEvent*) {
    return 0;
}

int hostIOError(Display* display) {
    std::printf("the host's I/O error handler ran for %s display\n",
                display == hostDisplay ? "its own" : "another");
    std::fflush(stdout);
    _exit(display == hostDisplay && handlersRestored ? 0 : 1);
}

int handlersCheck(CPluginLibrary& library) {
    XSetErrorHandler(hostXError);
    XSetIOErrorHandler(hostIOError);
    hostDisplay = XOpenDisplay(nullptr);
    Window parents[2] = {openHostWindow(hostDisplay), openHostWindow(hostDisplay)};
    AEffect* effects[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (!(effects[i] = openWithEditor(library, parents[i])))
            return 1;
        idle(effects[i], 3);
    }
    // Closed in the order they were opened: the first close must keep what the second needs.
    for (AEffect* effect : effects) {
        dispatch(effect, effEditClose);
        dispatch(effect, effClose);
    }
    XIOErrorHandler io = XSetIOErrorHandler(hostIOError);
    XErrorHandler error = XSetErrorHandler(hostXError);
    handlersRestored = io == hostIOError && error == hostXError;
    std::printf("the host's handlers %s in place after the editors closed\n",
                handlersRestored ? "are" : "are not");
    if (!handlersRestored) {
        // Put back what the plug-in left, so that the break below shows what it does.
        XSetIOErrorHandler(io);
        XSetErrorHandler(error);
    }
    library.unload();
    // Break the host's connection; the next request meets a closed socket.
    std::signal(SIGPIPE, SIG_IGN);
    shutdown(ConnectionNumber(hostDisplay), SHUT_RDWR);
    XSync(hostDisplay, False);
    std::printf("no I/O error after the connection broke\n");
    return 1;
}

int parentGoneCheck(const CPluginLibrary& library) {
    CHostWithEditor host;
    if (!host.open(library))
        return 1;
    idle(host.effect, 5);
    XDestroyWindow(host.display, host.parent);
    XSync(host.display, False);
    host.effect->setParameter(host.effect, 1, 0.9f); // something to draw
    idle(host.effect, 5);
    sleepMs(300); // and the editor's own thread, had it anything to do
    dispatch(host.effect, effEditClose);
    dispatch(host.effect, effClose);
    XCloseDisplay(host.display);
    std::printf("the host lives on\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s host-lock|rare-idle|handlers|parent-gone PLUGIN\n",
                     argv[0]);
        return 2;
    }
    std::thread([] {
        sleepMs(kWatchdogSeconds * 1000);
        std::printf("hung for %d seconds\n", kWatchdogSeconds);
        std::fflush(stdout);
        _exit(2);
    }).detach();
    CPluginLibrary library;
    if (!library.load(argv[2])) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[2], library.error().c_str());
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    hostThread = std::this_thread::get_id();
    if (std::strcmp(argv[1], "host-lock") == 0)
        return hostLockCheck(library);
    if (std::strcmp(argv[1], "rare-idle") == 0)
        return rareIdleCheck(library);
    if (std::strcmp(argv[1], "handlers") == 0)
        return handlersCheck(library);
    if (std::strcmp(argv[1], "parent-gone") == 0)
        return parentGoneCheck(library);
    std::fprintf(stderr, "unknown check %s\n", argv[1]);
    return 2;
}
