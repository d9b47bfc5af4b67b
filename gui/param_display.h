// A control that shows a value and ignores the mouse. This base draws a black box; derived
// displays draw their text over it.
#pragma once

#include "gui/control.h"

class CParamDisplay : public CControl {
public:
    explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0)
        : CControl(size, nullptr, 0, background), style(style) {}

    void draw(CDrawContext* context) override;

protected:
    long style;
};
