/*
 * Shows the frame's back buffer in a child window and turns window messages into calls on the
 * frame. create registers the shared class, makes the window and starts the idle timer; the
 * destructor undoes these steps in reverse. windowProc finds the object through the window's user
 * data and passes messages to handle, which takes the editor's lock around mouse, wheel and key
 * calls. WM_PAINT and present both end in blit. A DPI change is only noted here, for the editor's
 * idle work to act on.
 */
#include "gui/win32/win32_window.h"

#include <cstdio>
#include <mutex>

#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui/win32/module_handle.h"
#include "gui/win32/top_down_dib.h"

namespace {

constexpr UINT_PTR kIdleTimer = 1;
// Sent to a per-monitor aware child once its parent has moved to a monitor of another DPI.
constexpr UINT kDpiChangedAfterParent = 0x02E3; // WM_DPICHANGED_AFTERPARENT
constexpr UINT kIdleIntervalMs = 30;

// Guards openWindows and className. The name is rewritten only while no window is counted, so it
// stays fixed for as long as the class is in use.
std::mutex classMutex;
int openWindows = 0;
char className[64];

HINSTANCE moduleInstance() {
    return static_cast<HINSTANCE>(tavornModuleHandle());
}

int buttonsOf(WPARAM wParam) {
    int buttons = 0;
    if (wParam & MK_LBUTTON)
        buttons |= kLButton;
    if (wParam & MK_RBUTTON)
        buttons |= kRButton;
    if (wParam & MK_MBUTTON)
        buttons |= kMButton;
    if (wParam & MK_SHIFT)
        buttons |= kShift;
    if (wParam & MK_CONTROL)
        buttons |= kControl;
    // Mouse messages carry no flag for Alt, so the key state is asked; a negative value means the
    // key is down.
    if (GetKeyState(VK_MENU) < 0)
        buttons |= kAlt;
    return buttons;
}

CPoint pointOf(LPARAM lParam) {
    // The casts to short keep the sign: while the mouse is captured it can be left of or above the
    // window, and 0xFFFF must read as -1, not 65535.
    return {(int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam)};
}

bool registerClass(WNDPROC proc) {
    std::lock_guard<std::mutex> lock(classMutex);
    // A failed registration leaves the count at 0, so the next window tries again. Each success
    // must be matched by one unregisterClass.
    if (openWindows == 0) {
        // Unique per module, so two copies of the plug-in in one process never share a class.
        std::snprintf(className, sizeof(className), "TavornMicroFrame%p", (void*)moduleInstance());
        WNDCLASSA windowClass{};
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = proc;
        windowClass.hInstance = moduleInstance();
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className;
        if (!RegisterClassA(&windowClass))
            return false;
    }
    ++openWindows;
    return true;
}

void unregisterClass() {
    std::lock_guard<std::mutex> lock(classMutex);
    // Windows refuses to unregister a class that still has windows, so the caller destroys its own
    // window first.
    if (--openWindows == 0)
        UnregisterClassA(className, moduleInstance());
}

// Functions of user32 since Windows 10 (1607), looked up so that older systems still load the
// plug-in; null where missing.
template <typename Function> Function user32Function(const char* name) {
    FARPROC found = GetProcAddress(GetModuleHandleA("user32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

using DpiAwarenessContext = HANDLE;
// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2: neither stretched nor given scaled coordinates
// by the system, told of the monitor's DPI.
const DpiAwarenessContext kPerMonitorAwareV2 = reinterpret_cast<DpiAwarenessContext>(-4);

// Windows made on this thread while it lives are per-monitor DPI aware. Where the host's
// window does not allow children of another awareness, Windows gives ours the host's.
class CPerMonitorDpiScope {
public:
    // Where the function is missing, setContext is null and the scope does nothing. setContext
    // must stay declared before previous, as members are initialised in that order and both before
    // this body.
    CPerMonitorDpiScope() {
        if (setContext)
            previous = setContext(kPerMonitorAwareV2);
    }
    ~CPerMonitorDpiScope() {
        // previous is set only if the function was found and the switch succeeded, so this one
        // test covers both.
        if (previous)
            setContext(previous);
    }
    CPerMonitorDpiScope(const CPerMonitorDpiScope&) = delete;
    CPerMonitorDpiScope& operator=(const CPerMonitorDpiScope&) = delete;

private:
    using SetContext = DpiAwarenessContext(WINAPI*)(DpiAwarenessContext);
    SetContext setContext = user32Function<SetContext>("SetThreadDpiAwarenessContext");
    DpiAwarenessContext previous = nullptr;
};

} // namespace

CPlatformWindow* createPlatformWindow(CFrame* frame, void* parent) {
    return CWin32Window::create(frame, static_cast<HWND>(parent));
}

CUiScale systemUiScale(void* parent) {
    HWND window = static_cast<HWND>(parent);
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    auto dpiForWindow = user32Function<GetDpiForWindow>("GetDpiForWindow");
    // The parent's DPI is its monitor's when the host is per-monitor aware, the system's when
    // it is system aware, and 96 when it is not aware (Windows then stretches the whole host).
    if (window && IsWindow(window) && dpiForWindow)
        return CUiScale::fromDpi(dpiForWindow(window));
    // Without a window: the system's DPI as this thread sees it (96 when it is not aware).
    HDC screen = GetDC(nullptr);
    if (!screen)
        return {};
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // 144 DPI gives 144 / 96 = 1.5x; 120 DPI gives 1.25, a tie, and so 1.5x as well.
    return CUiScale::fromDpi(dpi);
}

CWin32Window* CWin32Window::create(CFrame* frame, HWND parent) {
    // registerClass stands last so that a bad parent leaves the window count alone. Once it has
    // succeeded, the object's destructor is what gives the count back.
    if (!parent || !IsWindow(parent) || !registerClass(windowProc))
        return nullptr;
    CWin32Window* result = new CWin32Window(frame);
    const CRect& size = frame->getViewSize();
    // Must live across CreateWindowExA, since a window takes its DPI awareness from the thread at
    // creation. The thread's former setting returns when create ends.
    CPerMonitorDpiScope perMonitorDpi;
    result->window = CreateWindowExA(0, className, "TavornMicro",
                                     WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                     size.left, size.top, size.width(), size.height(), parent,
                                     nullptr, moduleInstance(), result);
    // With window still null, the destructor skips the window calls but still runs
    // unregisterClass, which balances the registration above.
    if (!result->window) {
        delete result;
        return nullptr;
    }
    SetTimer(result->window, kIdleTimer, kIdleIntervalMs, nullptr);
    return result;
}

CWin32Window::~CWin32Window() {
    if (window) {
        KillTimer(window, kIdleTimer);
        // DestroyWindow sends further messages to windowProc. With the pointer cleared they go to
        // DefWindowProcA instead of an object that is being destroyed.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    unregisterClass();
}

LRESULT CALLBACK CWin32Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // lpCreateParams is the object that create passed as the last argument of CreateWindowExA;
    // from here on the window can find it.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)create->lpCreateParams);
    }
    auto* self = reinterpret_cast<CWin32Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Until CreateWindowExA has returned, self->window is null, so the messages sent during
    // creation get default handling and never reach handle.
    if (self && self->window == window)
        return self->handle(message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CWin32Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    CGuiEditor* editor = frame->getEditor();
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        blit(dc,
             {paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom});
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, so nothing flashes up before WM_PAINT copies the back
        // buffer over it.
        return 1;
    case kDpiChangedAfterParent:
        noteDpiChange(); // the editor's next idle builds the window at the new scale
        return 0;
    case WM_TIMER:
        if (wParam == kIdleTimer && editor)
            editor->runIdleWork();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    // With CS_DBLCLKS, the second of two quick left presses arrives as this message in place of
    // WM_LBUTTONDOWN, so it has to count as a press too.
    case WM_LBUTTONDBLCLK: {
        std::lock_guard<CUiLock> lock(editor->getUiLock());
        int button = message == WM_RBUTTONDOWN ? kRButton
                                               : (message == WM_MBUTTONDOWN ? kMButton : kLButton);
        // wParam lists all the buttons held; the frame is told just the one that went down, plus
        // the modifiers. Pressing right while left is held gives kRButton without kLButton.
        frame->onMouseDown(pointOf(lParam),
                           (buttonsOf(wParam) & ~(kLButton | kRButton | kMButton)) | button);
        return 0;
    }
    case WM_MOUSEMOVE: {
        std::lock_guard<CUiLock> lock(editor->getUiLock());
        frame->onMouseMoved(pointOf(lParam), buttonsOf(wParam));
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        std::lock_guard<CUiLock> lock(editor->getUiLock());
        // Here wParam no longer includes the released button, just those still held.
        frame->onMouseUp(pointOf(lParam), buttonsOf(wParam));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture, null if there is none. Our own ReleaseCapture
        // in captureMouse also leads here, before it returns, so onMouseLost can run inside a
        // frame call; the recursive lock lets the same thread in again.
        if ((HWND)lParam != window) {
            std::lock_guard<CUiLock> lock(editor->getUiLock());
            frame->onMouseLost();
        }
        return 0;
    case WM_MOUSEWHEEL: {
        POINT p{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        // Wheel messages carry screen coordinates, unlike the other mouse messages, so they are
        // converted to the window's own.
        ScreenToClient(window, &p);
        std::lock_guard<CUiLock> lock(editor->getUiLock());
        // One notch is WHEEL_DELTA, 120: a delta of -120 gives -1.0, and a finer wheel's 60 gives
        // 0.5. The key flags are just the low word of wParam, as the high word holds the delta.
        frame->onWheel({p.x, p.y}, (float)GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA,
                       buttonsOf(GET_KEYSTATE_WPARAM(wParam)));
        return 0;
    }
    case WM_KEYDOWN: {
        // Up and right count as 1, down and left as -1; 0 marks any other key, which the frame is
        // not asked about.
        int direction = wParam == VK_UP || wParam == VK_RIGHT
                            ? 1
                            : (wParam == VK_DOWN || wParam == VK_LEFT ? -1 : 0);
        int buttons =
            (GetKeyState(VK_SHIFT) < 0 ? kShift : 0) | (GetKeyState(VK_CONTROL) < 0 ? kControl : 0);
        std::lock_guard<CUiLock> lock(editor->getUiLock());
        if (direction && frame->onArrowKey(direction, buttons))
            return 0;
        // Leaving the block releases the lock before DefWindowProcA gets the key that was not
        // used.
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CWin32Window::blit(HDC dc, const CRect& area) {
    const CPixelBuffer& buffer = frame->getBackBuffer();
    BITMAPINFO info = topDownDibInfo(buffer.width(), buffer.height());
    // Saved so that the clip rectangle set next does not outlast this call on the caller's DC.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // Offers the whole picture and lets the clip cut it down to area, so no source offsets have to
    // be worked out for the top-down rows.
    SetDIBitsToDevice(dc, 0, 0, buffer.width(), buffer.height(), 0, 0, 0, buffer.height(),
                      buffer.data(), &info, DIB_RGB_COLORS);
    RestoreDC(dc, saved);
}

void CWin32Window::present(const CRect& area) {
    // Draws at once, without waiting for a WM_PAINT.
    HDC dc = GetDC(window);
    blit(dc, area);
    ReleaseDC(window, dc);
}

// Releases the capture only if this window holds it, so a capture taken meanwhile by another
// window of the host stays in place.
void CWin32Window::captureMouse(bool state) {
    if (state)
        SetCapture(window);
    else if (GetCapture() == window)
        ReleaseCapture();
}
