// The value labels' typeface as pre-rendered glyphs: anti-aliased coverage of printable ASCII
// in Liberation Sans (Arial's metrics) at 10, 15 and 20 pixels per em, for the editor at 1x,
// 1.5x and 2x, drawn by resources/draw_bitmaps.py.
#pragma once

#include <cstdint>

struct LabelFont {
    static constexpr int kFirstChar = 32;
    static constexpr int kLastChar = 126;
    static constexpr int kNumGlyphs = kLastChar - kFirstChar + 1;
    static constexpr int kNumSizes = 3;

    int32_t cellWidth; // each glyph's cell of coverage
    int32_t cellHeight;
    int32_t penX;     // the column of a cell where the pen starts
    int32_t baseline; // the row of a cell the glyph stands on
    int32_t ascent;   // pixels above the baseline of a line
    int32_t descent;  // pixels below it
    uint8_t advance[kNumGlyphs];
    const uint8_t* coverage; // kNumGlyphs cells of cellWidth x cellHeight; 0 none, 255 full

    const uint8_t* cell(int glyph) const { return coverage + glyph * cellWidth * cellHeight; }
};

// At 10, 15 and 20 pixels per em.
extern const LabelFont kLabelFonts[LabelFont::kNumSizes];
