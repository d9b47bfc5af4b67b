/*
 * Opens a top-level window for a plug-in editor to live in, and lets the caller drive and
 * photograph that editor. The factory at the end makes the window and hands it to an object that
 * destroys it with itself. The editor is looked up as the window's child at each capture or drag,
 * so no handle to it is kept. Posted messages are handled only while pump runs, so the caller has
 * to call it regularly.
 */
#include <windows.h>

#include "gui/aligns_stack.h"
#include "gui/win32/top_down_dib.h"
#include "tools/editor_host/host_window.h"

namespace {

const char kClassName[] = "TavornEditorHostWindow";

TAVORN_ALIGNS_STACK LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class CWin32HostWindow : public CHostWindow {
public:
    CWin32HostWindow(HWND window, int width, int height)
        : window(window), width(width), height(height) {}
    ~CWin32HostWindow() override { DestroyWindow(window); }

    void* handle() const override { return window; }

    void pump() override {
        MSG message;
        // The null window filter takes messages for every window of this thread, the editor's
        // child included. PeekMessage does not wait, so the loop ends once the queue is empty.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    // The editor's child window as drawn on screen, copied into a 32-bit DIB.
    bool capture(std::vector<uint32_t>& pixels) override {
        HWND editor = GetWindow(window, GW_CHILD);
        HDC source = GetDC(editor ? editor : window);
        HDC memory = CreateCompatibleDC(source);
        BITMAPINFO info = topDownDibInfo(width, height);
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bool ok = dib != nullptr;
        if (ok) {
            HGDIOBJ old = SelectObject(memory, dib);
            ok = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
            // GDI may batch the blit; the flush completes it before the DIB's memory is read
            // directly.
            GdiFlush();
            const uint32_t* p = static_cast<const uint32_t*>(bits);
            pixels.assign(p, p + (size_t)width * height);
            for (uint32_t& pixel : pixels)
                pixel &= 0xffffff;
            // A bitmap must not be deleted while selected into a DC, so the old one goes back
            // first. The memory behind bits goes with the DIB, hence the copy above.
            SelectObject(memory, old);
            DeleteObject(dib);
        }
        DeleteDC(memory);
        ReleaseDC(editor ? editor : window, source);
        return ok;
    }

    bool drag(int x, int y, int dx, int dy) override {
        HWND editor = GetWindow(window, GW_CHILD);
        if (!editor)
            return false;
        constexpr int kSteps = 10;
        SendMessageA(editor, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        // Multiplying before dividing keeps short drags exact at the end: dx = 5 gives offsets 0,
        // 1, 1, 2 and so on up to 5.
        for (int i = 1; i <= kSteps; ++i)
            SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON,
                         MAKELPARAM(x + dx * i / kSteps, y + dy * i / kSteps));
        SendMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
        return true;
    }

private:
    HWND window;
    int width;
    int height;
};

} // namespace

CHostWindow* CHostWindow::create(int width, int height) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
    RECT frame{0, 0, width, height};
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Grows the client area to the outer size: if 400 x 300 becomes -3, -26, 403, 303, the window
    // is created 406 x 329.
    AdjustWindowRect(&frame, style, FALSE);
    HWND window =
        CreateWindowA(kClassName, "TavornMicro editor host", style, 0, 0, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window)
        return nullptr;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return new CWin32HostWindow(window, width, height);
}
