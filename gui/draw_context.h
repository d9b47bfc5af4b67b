// What a control draws with: the frame's back buffer, a fill colour, a font and a font colour.
// Drawing goes to memory only; the platform window shows the buffer afterwards.
#pragma once

#include "gui/geometry.h"
#include "gui/pixel_buffer.h"
#include "gui/text_painter.h"

class CBitmap;

class CDrawContext {
public:
    // Text is drawn at scale, the frame's.
    CDrawContext(CPixelBuffer& target, CTextPainter& textPainter, CUiScale scale = {})
        : target(target), textPainter(textPainter), scale(scale) {}

    void setFillColor(CColor colour) { fillColour = colour; }
    // Fills the inside of rect, leaving out its top row and left column (the line of a frame
    // drawn around it).
    void fillRect(const CRect& rect);
    // Selects a standard font at the context's scale; the painter is asked only when the font
    // differs from the last.
    void setFont(CFontId font);
    void setFontColor(CColor colour);
    // Text centred both ways on one line, clipped to rect (shifted by the drawing offset).
    void drawCentredLine(const CRect& rect, const char* text);
    // Copies the part of bitmap starting at source into rect.
    void drawBitmap(const CBitmap& bitmap, CPoint source, const CRect& rect);

    // Where the context's (0, 0) lies in the target.
    CPoint offset;

private:
    CPixelBuffer& target;
    CTextPainter& textPainter;
    CUiScale scale;
    CColor fillColour;
    int currentFont = -1;
};
