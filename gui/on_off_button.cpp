/*
 * Draws a switch from a two-picture bitmap and completes a whole edit on the press, with no drag
 * to follow.
 */
#include "gui/on_off_button.h"

#include "gui/draw_context.h"
#include "gui/frame.h"

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap,
                           long style)
    : CControl(size, listener, tag, bitmap), style(style) {
    opaque = true;
}

void COnOffButton::draw(CDrawContext* context) {
    // For a switch 20 pixels high, any nonzero value reads from row 20 down.
    if (bitmap)
        context->drawBitmap(*bitmap, {0, value == 0.0f ? 0 : size.height()}, size);
}

bool COnOffButton::onMouseDown(CPoint /*where*/, int buttons) {
    if (!(buttons & kLButton))
        return false;
    beginEdit();
    // Any nonzero value, such as 0.3, goes to 0.
    value = value == 0.0f ? 1.0f : 0.0f;
    // Style 0: the new state is on screen before the listener hears of it.
    if (style == 0 && frame)
        frame->idle();
    notifyListener();
    endEdit();
    return true;
}
