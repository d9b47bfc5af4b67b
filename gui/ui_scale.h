// The editor's scale: how many screen pixels a pixel of its 1x design takes. The bitmaps exist
// at 1x, 1.5x and 2x, so the editor takes the one of those nearest to what the system asks for
// (the monitor's DPI, Xft.dpi), or to what TAVORN_UI_SCALE says.
#pragma once

#include "gui/geometry.h"

class CUiScale {
public:
    static constexpr int kCount = 3;

    constexpr CUiScale() = default;
    // The scale nearest to factor, a tie going to the larger one; 1x for a factor that is not a
    // positive number.
    static CUiScale nearest(double factor);
    // 96 dots per inch is 1x.
    static CUiScale fromDpi(double dpi) { return nearest(dpi / 96.0); }
    static constexpr CUiScale fromStep(int step) { return CUiScale(step); }

    // 0 for 1x, 1 for 1.5x, 2 for 2x.
    constexpr int step() const { return index; }
    constexpr float factor() const { return 1.0f + 0.5f * (float)index; }
    // A length or position of the 1x design on this scale, rounded to the nearest pixel.
    int pixels(int designPixels) const;
    // A rectangle whose edges are those of design on this scale: rectangles that touch at 1x
    // touch at every scale.
    CRect rect(const CRect& design) const;

    constexpr bool operator==(const CUiScale& other) const = default;

private:
    explicit constexpr CUiScale(int index)
        : index(index < 0 ? 0 : (index >= kCount ? kCount - 1 : index)) {}
    int index = 0;
};

// A plain decimal number, "2" or "1.5", blanks around it allowed, read the same in every
// locale; false for anything else (signs, exponents, "nan", trailing words).
bool parseDecimal(const char* text, double& value);
// The scale an override's text (TAVORN_UI_SCALE's, may be null) names: a factor above 0 and at
// most 4, taken to the nearest scale. False, leaving scale, for anything else.
bool parseUiScale(const char* text, CUiScale& scale);
// The scale for an editor opening in parent (null: before there is a window): TAVORN_UI_SCALE
// when it names one, else what the system asks for (systemUiScale of the back end).
CUiScale wantedUiScale(void* parent);
// Xft.dpi of X resources in the form xrdb writes them ("Xft.dpi:\t192" lines), 0 when they
// hold no such line or no number there.
double xftDpiOf(const char* resources);
