/*
 * Draws text by blending pre-rendered coverage cells into the pixel buffer. Measuring and drawing
 * share glyphIndex and the same advances, so the centring matches what is drawn.
 */
#include "gui/glyph_text_painter.h"

namespace {

// Characters outside the font's range count as '?', which keeps the table index valid.
int glyphIndex(unsigned char c) {
    if (c < LabelFont::kFirstChar || c > LabelFont::kLastChar)
        return '?' - LabelFont::kFirstChar;
    return c - LabelFont::kFirstChar;
}

uint32_t blend(uint32_t under, CColor over, unsigned coverage) {
    auto mix = [coverage](unsigned a, unsigned b) {
        // Adding 127 rounds to nearest: a 10, b 20 and coverage 200 give 4677 / 255 = 18, where
        // plain truncation would give 17.
        return (a * (255 - coverage) + b * coverage + 127) / 255;
    };
    unsigned r = mix(under >> 16 & 0xff, over.red);
    unsigned g = mix(under >> 8 & 0xff, over.green);
    unsigned b = mix(under & 0xff, over.blue);
    return r << 16 | g << 8 | b;
}

int lineWidthIn(const LabelFont& glyphs, const char* text) {
    int width = 0;
    for (const char* p = text; *p; ++p)
        width += glyphs.advance[glyphIndex((unsigned char)*p)];
    return width;
}

} // namespace

int CGlyphTextPainter::lineWidth(const char* text, CUiScale scale) {
    return lineWidthIn(fontAt(scale), text);
}

void CGlyphTextPainter::drawCentredLine(CPixelBuffer& target, const CRect& area, const char* text) {
    // Centred as a single line is centred by GDI: the line box (ascent + descent) in the middle,
    // odd pixels left over going below and to the right.
    const LabelFont& glyphs = *font;
    int lineHeight = glyphs.ascent + glyphs.descent;
    // Text wider than the area starts left of it: 50 pixels in 40 begin 5 before area.left, and
    // both ends are clipped.
    int penX = area.left + (area.width() - lineWidthIn(glyphs, text)) / 2;
    int baseline = area.top + (area.height() - lineHeight) / 2 + glyphs.ascent;
    // Pixels are written straight into the rows, so the clip must also stay within the buffer.
    CRect clip = area.intersect(target.bounds());
    for (const char* p = text; *p; ++p) {
        int glyph = glyphIndex((unsigned char)*p);
        const uint8_t* cell = glyphs.cell(glyph);
        // Places the cell so that its own pen origin and baseline land on the current ones.
        int cellLeft = penX - glyphs.penX;
        int cellTop = baseline - glyphs.baseline;
        for (int cy = 0; cy < glyphs.cellHeight; ++cy) {
            int y = cellTop + cy;
            if (y < clip.top || y >= clip.bottom)
                continue;
            uint32_t* row = target.row(y);
            for (int cx = 0; cx < glyphs.cellWidth; ++cx) {
                int x = cellLeft + cx;
                unsigned coverage = cell[cy * glyphs.cellWidth + cx];
                if (coverage && x >= clip.left && x < clip.right)
                    row[x] = blend(row[x], textColour, coverage);
            }
        }
        penX += glyphs.advance[glyph];
    }
}
