// Draws text for a draw context; each platform renders it its own way (GDI on Windows, the
// pre-rendered label glyphs elsewhere).
#pragma once

#include "gui/geometry.h"
#include "gui/pixel_buffer.h"
#include "gui/ui_scale.h"

// The toolkit's standard fonts, by number.
enum CFontId : int {
    kSystemFont = 0,
    kNormalFontVeryBig,
    kNormalFontBig,
    kNormalFont,
    kNormalFontSmall,
    kNormalFontSmaller, // Arial, 10 pixels at 1x: the value labels' font
    kNormalFontVerySmall,
    kSymbolFont,
};

class CTextPainter {
public:
    virtual ~CTextPainter() = default;
    // A standard font at the editor's scale (its height grows by the scale's factor).
    virtual void selectFont(CFontId font, CUiScale scale) = 0;
    virtual void setTextColor(CColor colour) = 0;
    // Draws the text centred both ways on one line, clipped to area, into target; an
    // ampersand is shown as itself.
    virtual void drawCentredLine(CPixelBuffer& target, const CRect& area, const char* text) = 0;
};
