// Bitmap resources from the module that holds the editor (the plug-in DLL, or a program that
// links the editor), read into pixels through a 32-bit DIB.
#include <windows.h>

#include "gui/bitmap.h"
#include "gui/win32/module_handle.h"
#include "gui/win32/top_down_dib.h"

bool loadBitmapResource(int id, CPixelBuffer& out) {
    HINSTANCE module = static_cast<HINSTANCE>(tavornModuleHandle());
    HBITMAP bitmap =
        (HBITMAP)LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!bitmap)
        return false;
    BITMAP info{};
    GetObjectA(bitmap, sizeof(info), &info);
    bool loaded = false;
    if (info.bmWidth > 0 && info.bmHeight > 0) {
        out.resize(info.bmWidth, info.bmHeight);
        BITMAPINFO request = topDownDibInfo(info.bmWidth, info.bmHeight);
        HDC screen = GetDC(nullptr);
        loaded = GetDIBits(screen, bitmap, 0, info.bmHeight, out.data(), &request,
                           DIB_RGB_COLORS) == info.bmHeight;
        ReleaseDC(nullptr, screen);
        for (int y = 0; loaded && y < out.height(); ++y)
            for (uint32_t* p = out.row(y); p != out.row(y) + out.width(); ++p)
                *p &= 0xffffff;
    }
    DeleteObject(bitmap);
    if (!loaded)
        out.resize(0, 0);
    return loaded;
}
