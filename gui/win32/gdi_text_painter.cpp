/*
 * Draws text through a memory DC that keeps the selected font, the text colour and a DIB as its
 * drawing surface. selectFont and setTextColor change that DC, so they take effect on the
 * drawCentredLine calls that follow. Drawing copies the target's pixels into the DIB, lets GDI
 * blend the text over them and copies the result back. The DC's original font and bitmap are
 * remembered until the destructor.
 */
#include "gui/win32/gdi_text_painter.h"

#include <cstring>

#include "gui/win32/top_down_dib.h"

namespace {

// The toolkit's standard fonts: face and character height in pixels at 1x.
struct StandardFont {
    const char* face;
    int height;
};
constexpr StandardFont kStandardFonts[] = {
    {"Arial", 12}, {"Arial", 18}, {"Arial", 14}, {"Arial", 12},
    {"Arial", 11}, {"Arial", 10}, {"Arial", 9},  {"Symbol", 13},
};

} // namespace

CGdiTextPainter::CGdiTextPainter() {
    dc = CreateCompatibleDC(nullptr);
}

CGdiTextPainter::~CGdiTextPainter() {
    // GDI objects should not be deleted while selected into a DC, so the original font and bitmap
    // go back in before ours are deleted, and the DC goes last.
    if (previousFont)
        SelectObject(dc, previousFont);
    if (font)
        DeleteObject(font);
    if (previousBitmap)
        SelectObject(dc, previousBitmap);
    if (surface)
        DeleteObject(surface);
    DeleteDC(dc);
}

void CGdiTextPainter::selectFont(CFontId id, CUiScale scale) {
    // An id outside the table gets the value labels' font.
    int index = id >= 0 && id < (int)(sizeof(kStandardFonts) / sizeof(kStandardFonts[0]))
                    ? id
                    : kNormalFontSmaller;
    LOGFONTA description{};
    // A negative height asks for character height without internal leading: 10 pixels at 1.5x
    // become -15.
    description.lfHeight = -scale.pixels(kStandardFonts[index].height);
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = ANSI_CHARSET;
    description.lfOutPrecision = OUT_STRING_PRECIS;
    description.lfClipPrecision = CLIP_STROKE_PRECIS;
    description.lfQuality = DEFAULT_QUALITY;
    description.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS; // 0x22
    std::strncpy(description.lfFaceName, kStandardFonts[index].face, LF_FACESIZE - 1);
    HFONT newFont = CreateFontIndirectA(&description);
    // On failure the font selected before stays in use.
    if (!newFont)
        return;
    HGDIOBJ old = SelectObject(dc, newFont);
    // Only the first swap returns the DC's own font; later ones return ours, which is deleted
    // below.
    if (!previousFont)
        previousFont = old;
    if (font)
        DeleteObject(font);
    font = newFont;
}

void CGdiTextPainter::setTextColor(CColor colour) {
    SetTextColor(dc, RGB(colour.red, colour.green, colour.blue));
}

bool CGdiTextPainter::ensureSurface(int width, int height) {
    // A larger surface is reused as it is. A new one takes exactly the requested size: after
    // 100x10, a request for 50x20 leaves 50x20.
    if (surface && width <= surfaceWidth && height <= surfaceHeight)
        return true;
    BITMAPINFO info = topDownDibInfo(width, height);
    void* bits = nullptr;
    HBITMAP newSurface = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!newSurface)
        return false;
    HGDIOBJ old = SelectObject(dc, newSurface);
    if (!previousBitmap)
        previousBitmap = old;
    if (surface)
        DeleteObject(surface);
    surface = newSurface;
    surfacePixels = static_cast<uint32_t*>(bits);
    surfaceWidth = width;
    surfaceHeight = height;
    return true;
}

void CGdiTextPainter::drawCentredLine(CPixelBuffer& target, const CRect& area, const char* text) {
    CRect r = area.intersect(target.bounds());
    if (r.isEmpty() || !ensureSurface(r.width(), r.height()))
        return;
    // The pixels under the text go to the DIB, GDI draws on them, and they come back.
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(surfacePixels + y * surfaceWidth, target.row(r.top + y) + r.left,
                    r.width() * sizeof(uint32_t));
    GdiFlush();
    // Built from the unclipped area, so text cut by the target's edge keeps its centre: area.left
    // -10 with r.left 0 gives box.left -10.
    RECT box{area.left - r.left, area.top - r.top, area.right - r.left, area.bottom - r.top};
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, (int)std::strlen(text), &box,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, TRANSPARENT);
    // GDI may batch its drawing; without the flush the loop below could read pixels that lack the
    // text.
    GdiFlush();
    for (int y = 0; y < r.height(); ++y) {
        // Rows lie surfaceWidth pixels apart, even when r is narrower.
        uint32_t* from = surfacePixels + y * surfaceWidth;
        uint32_t* to = target.row(r.top + y) + r.left;
        // GDI does not keep the top byte meaningful, and the buffer's words have it zero.
        for (int x = 0; x < r.width(); ++x)
            to[x] = from[x] & 0xffffff;
    }
}
