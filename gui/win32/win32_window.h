// The Win32 back end: a child window of the host's window showing the frame's back buffer.
// Messages arrive through the host's message loop on its user-interface thread and are handled
// under the editor's mutex; a timer runs the idle work for hosts that call idle rarely. The
// window class is registered by the first window of the process, with a name unique to this
// module, and unregistered when the last one closes.
#pragma once

#include <windows.h>

#include "gui/aligns_stack.h"
#include "gui/platform_window.h"
#include "gui/win32/gdi_text_painter.h"

class CWin32Window : public CPlatformWindow {
public:
    static CWin32Window* create(CFrame* frame, HWND parent);
    ~CWin32Window() override;

    void present(const CRect& area) override;
    CTextPainter& textPainter() override { return painter; }
    void captureMouse(bool state) override;

private:
    explicit CWin32Window(CFrame* frame) : frame(frame) {}
    TAVORN_ALIGNS_STACK static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam,
                                                           LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void blit(HDC dc, const CRect& area);

    CFrame* frame;
    HWND window = nullptr;
    CGdiTextPainter painter;
};
