// The value labels' typeface as pre-rendered glyphs: anti-aliased coverage of printable ASCII
// in Liberation Sans (Arial's metrics) at 10 pixels per em, drawn by resources/draw_bitmaps.py.
#pragma once

#include <cstdint>

struct LabelFont {
    static constexpr int kFirstChar = 32;
    static constexpr int kLastChar = 126;
    static constexpr int kNumGlyphs = kLastChar - kFirstChar + 1;
    // Each glyph cell: the pen starts at column kPenX, the baseline is row kBaseline.
    static constexpr int kCellWidth = 14;
    static constexpr int kCellHeight = 13;
    static constexpr int kPenX = 2;
    static constexpr int kBaseline = 9;

    int32_t ascent;  // pixels above the baseline of a line
    int32_t descent; // pixels below it
    uint8_t advance[kNumGlyphs];
    uint8_t coverage[kNumGlyphs][kCellWidth * kCellHeight]; // 0 = none, 255 = full
};

extern const LabelFont kLabelFont;
