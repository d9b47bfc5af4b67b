// Text from the pre-rendered label glyphs (Liberation Sans, Arial's metrics, 10 pixels per em
// at 1x, 15 at 1.5x, 20 at 2x), blended into the pixel buffer. Every font number draws with
// that one face, at the size of the scale selected.
#pragma once

#include "gui/text_painter.h"
#include "resources/label_font.h"

class CGlyphTextPainter : public CTextPainter {
public:
    void selectFont(CFontId, CUiScale scale) override { font = &fontAt(scale); }
    void setTextColor(CColor colour) override { textColour = colour; }
    void drawCentredLine(CPixelBuffer& target, const CRect& area, const char* text) override;

    // The width in pixels of text drawn on one line at scale.
    static int lineWidth(const char* text, CUiScale scale = {});

private:
    static const LabelFont& fontAt(CUiScale scale) { return kLabelFonts[scale.step()]; }

    const LabelFont* font = &fontAt({});
    CColor textColour{255, 255, 255, 255};
};
