// A two-state switch: value 0 shows the bitmap's upper half, any other value the lower. A left
// click toggles between 0 and 1 and draws the switch before telling the listener.
#pragma once

#include "gui/control.h"

class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                 long style = 0);

    void draw(CDrawContext* context) override;
    bool onMouseDown(CPoint where, int buttons) override;

private:
    long style;
};
