/*
 * Shifts each rectangle by the context's offset before passing it to the pixel buffer or text
 * painter, so callers use their own coordinates.
 */
#include "gui/draw_context.h"

#include "gui/bitmap.h"

void CDrawContext::fillRect(const CRect& rect) {
    // With no offset, a rect from (10, 20) to (30, 40) fills x 11 to 29 and y 21 to 39.
    CRect inside{rect.left + 1, rect.top + 1, rect.right, rect.bottom};
    target.fill(inside.offset(offset.x, offset.y), fillColour.pixel());
}

void CDrawContext::setFont(CFontId font) {
    if (font == currentFont)
        return;
    currentFont = font;
    textPainter.selectFont(font, scale);
}

void CDrawContext::setFontColor(CColor colour) {
    textPainter.setTextColor(colour);
}

void CDrawContext::drawCentredLine(const CRect& rect, const char* text) {
    textPainter.drawCentredLine(target, rect.offset(offset.x, offset.y), text);
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, CPoint source, const CRect& rect) {
    target.copyFrom(bitmap.getPixels(), source, rect.offset(offset.x, offset.y));
}
