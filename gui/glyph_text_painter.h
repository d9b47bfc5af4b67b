// Text from the pre-rendered label glyphs (Liberation Sans, Arial's metrics, 10 pixels),
// blended into the pixel buffer. Every font number draws with that one face.
#pragma once

#include "gui/text_painter.h"

class CGlyphTextPainter : public CTextPainter {
public:
    void selectFont(CFontId) override {}
    void setTextColor(CColor colour) override { textColour = colour; }
    void drawCentredLine(CPixelBuffer& target, const CRect& area, const char* text) override;

    // The width in pixels of text drawn on one line.
    static int lineWidth(const char* text);

private:
    CColor textColour{255, 255, 255, 255};
};
