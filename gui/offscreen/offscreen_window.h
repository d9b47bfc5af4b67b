// The back end without a screen: the frame's back buffer is the picture. Tests drive the
// frame's event entry directly and read the buffer.
#pragma once

#include "gui/glyph_text_painter.h"
#include "gui/platform_window.h"

class COffscreenWindow : public CPlatformWindow {
public:
    void present(const CRect& area) override {
        ++presents;
        presented = presented.unite(area);
    }
    CTextPainter& textPainter() override { return painter; }

    int presents = 0;
    CRect presented;

private:
    CGlyphTextPainter painter;
};
