#include "gui/glyph_text_painter.h"

#include "resources/label_font.h"

namespace {

int glyphIndex(unsigned char c) {
    if (c < LabelFont::kFirstChar || c > LabelFont::kLastChar)
        return '?' - LabelFont::kFirstChar;
    return c - LabelFont::kFirstChar;
}

uint32_t blend(uint32_t under, CColor over, unsigned coverage) {
    auto mix = [coverage](unsigned a, unsigned b) {
        return (a * (255 - coverage) + b * coverage + 127) / 255;
    };
    unsigned r = mix(under >> 16 & 0xff, over.red);
    unsigned g = mix(under >> 8 & 0xff, over.green);
    unsigned b = mix(under & 0xff, over.blue);
    return r << 16 | g << 8 | b;
}

} // namespace

int CGlyphTextPainter::lineWidth(const char* text) {
    int width = 0;
    for (const char* p = text; *p; ++p)
        width += kLabelFont.advance[glyphIndex((unsigned char)*p)];
    return width;
}

void CGlyphTextPainter::drawCentredLine(CPixelBuffer& target, const CRect& area, const char* text) {
    // Centred as a single line is centred by GDI: the line box (ascent + descent) in the middle,
    // odd pixels left over going below and to the right.
    int lineHeight = kLabelFont.ascent + kLabelFont.descent;
    int penX = area.left + (area.width() - lineWidth(text)) / 2;
    int baseline = area.top + (area.height() - lineHeight) / 2 + kLabelFont.ascent;
    CRect clip = area.intersect(target.bounds());
    for (const char* p = text; *p; ++p) {
        int glyph = glyphIndex((unsigned char)*p);
        const uint8_t* cell = kLabelFont.coverage[glyph];
        int cellLeft = penX - LabelFont::kPenX;
        int cellTop = baseline - LabelFont::kBaseline;
        for (int cy = 0; cy < LabelFont::kCellHeight; ++cy) {
            int y = cellTop + cy;
            if (y < clip.top || y >= clip.bottom)
                continue;
            uint32_t* row = target.row(y);
            for (int cx = 0; cx < LabelFont::kCellWidth; ++cx) {
                int x = cellLeft + cx;
                unsigned coverage = cell[cy * LabelFont::kCellWidth + cx];
                if (coverage && x >= clip.left && x < clip.right)
                    row[x] = blend(row[x], textColour, coverage);
            }
        }
        penX += kLabelFont.advance[glyph];
    }
}
