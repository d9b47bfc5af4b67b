// Text drawn by GDI: the requested standard font, its height grown by the editor's scale, made
// with CreateFontIndirectA (only when it changes), DrawTextA into a 32-bit DIB section, which is
// then copied into the frame's buffer.
#pragma once

#include <windows.h>

#include "gui/text_painter.h"

class CGdiTextPainter : public CTextPainter {
public:
    CGdiTextPainter();
    ~CGdiTextPainter() override;
    CGdiTextPainter(const CGdiTextPainter&) = delete;
    CGdiTextPainter& operator=(const CGdiTextPainter&) = delete;

    void selectFont(CFontId font, CUiScale scale) override;
    void setTextColor(CColor colour) override;
    void drawCentredLine(CPixelBuffer& target, const CRect& area, const char* text) override;

private:
    bool ensureSurface(int width, int height);

    HDC dc = nullptr;
    HBITMAP surface = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    uint32_t* surfacePixels = nullptr;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
};
