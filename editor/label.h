// The value text under a knob: up to 7 characters, white on black, centred on one line in
// the 10-pixel Arial face; an empty text shows as "---".
#pragma once

#include "gui/param_display.h"

class CLabel : public CParamDisplay {
public:
    static constexpr int kMaxShown = 7;

    explicit CLabel(const CRect& size);

    // Null empties the label, "" shows "---", a longer text its first 7 characters. Always
    // marks the label for redrawing.
    void setText(const char* newText);
    const char* getText() const { return text; }

    void draw(CDrawContext* context) override;

private:
    char text[256];
};
