/*
 * Holds a bitmap reference for the control's lifetime and forwards the user's gestures and changes
 * to the listener, if there is one.
 */
#include "gui/control.h"

#include "gui/bitmap.h"
#include "gui/frame.h"

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap)
    : size(size), listener(listener), tag(tag), bitmap(bitmap) {
    if (bitmap)
        bitmap->remember();
}

CControl::~CControl() {
    if (bitmap)
        bitmap->forget();
}

void CControl::beginEdit() {
    if (listener)
        listener->controlBeginEdit(this);
}

void CControl::endEdit() {
    if (listener)
        listener->controlEndEdit(this);
}

void CControl::notifyListener() {
    // A control not attached to a frame passes a null context.
    if (listener)
        listener->valueChanged(frame ? frame->getDrawContext() : nullptr, this);
}
