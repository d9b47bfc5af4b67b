#include "gui/knob.h"

#include <cmath>

#include "gui/draw_context.h"
#include "gui/frame.h"

namespace {

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

constexpr double kPi = 3.14159265358979323846;

// The value a gesture starts from: a NaN handed in by a host shows the first frame and counts
// as 0, so that the knob can be moved again instead of carrying NaN through every change.
float gestureStart(float v) {
    return std::isnan(v) ? 0.0f : v;
}

} // namespace

CKnob::CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap)
    : CControl(size, listener, tag, bitmap) {}

int CKnob::knobMode() const {
    return frame ? frame->getKnobMode() : kLinearMode;
}

float CKnob::scaleFactor() const {
    return frame ? frame->getScale().factor() : 1.0f;
}

float CKnob::angleToValue(CPoint where) const {
    double cx = (size.left + size.right) / 2.0;
    double cy = (size.top + size.bottom) / 2.0;
    // Clockwise from straight up, -180..180 degrees.
    double degrees = std::atan2(where.x + 0.5 - cx, cy - (where.y + 0.5)) * 180.0 / kPi;
    return clamp01((float)((degrees + kArcDegrees / 2.0) / kArcDegrees));
}

float CKnob::angularValue(CPoint where, float current) const {
    float v = angleToValue(where);
    if (v - current > 0.5f)
        return 0.0f;
    if (current - v > 0.5f)
        return 1.0f;
    return v;
}

void CKnob::startLinear(CPoint where, int buttons) {
    dragStart = lastPoint = where;
    startValue = gestureStart(value);
    fine = (buttons & kShift) != 0;
}

void CKnob::changeTo(float newValue) {
    value = newValue;
    notifyListener();
}

bool CKnob::onMouseDown(CPoint where, int buttons) {
    if (!(buttons & kLButton))
        return false;
    if (listener && (buttons & (kControl | kAlt | kShift)) &&
        listener->controlModifierClicked(this, buttons))
        return true;
    beginEdit();
    if (buttons & kControl) {
        changeTo(0.5f);
        endEdit();
        return true;
    }
    dragging = true;
    angular = (buttons & kAlt) || knobMode() != kLinearMode;
    // A press sets the angle's value directly; only later movements keep out of the gap.
    if (angular)
        changeTo(angleToValue(where));
    else
        startLinear(where, buttons);
    return true;
}

void CKnob::onMouseMoved(CPoint where, int buttons) {
    if (!dragging)
        return;
    if (angular) {
        float v = angularValue(where, value);
        if (v != value)
            changeTo(v);
        return;
    }
    // A change of Shift carries on from the last position and value with the other range.
    if (((buttons & kShift) != 0) != fine)
        startLinear(lastPoint, buttons);
    lastPoint = where;
    // A drag covers the same part of the window at every scale: the range is in design
    // pixels, 200 x scale on screen.
    float range = (fine ? kLinearRange * zoomFactor : kLinearRange) * scaleFactor();
    float delta = (float)((dragStart.y - where.y) + (where.x - dragStart.x));
    float v = clamp01(startValue + delta / range);
    if (v != value)
        changeTo(v);
}

void CKnob::onMouseUp(CPoint where, int buttons) {
    if (!dragging)
        return;
    onMouseMoved(where, buttons);
    dragging = false;
    endEdit();
}

void CKnob::step(float amount) {
    beginEdit();
    changeTo(clamp01(gestureStart(value) + amount));
    endEdit();
}

bool CKnob::onWheel(CPoint /*where*/, float notches, int buttons) {
    step(notches * ((buttons & kShift) ? kFineStep : kStep));
    return true;
}

bool CKnob::onArrowKey(int direction, int buttons) {
    step((float)direction * ((buttons & kShift) ? kFineStep : kStep));
    return true;
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, int frameCount,
                     int frameHeight, CBitmap* bitmap, CPoint offset)
    : CKnob(size, listener, tag, bitmap), frameCount(frameCount), frameHeight(frameHeight),
      offset(offset) {
    opaque = true;
}

int CAnimKnob::frameTop(float v) const {
    int last = frameCount > 0 ? frameCount - 1 : 0;
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return last * frameHeight;
    int row = (int)(v * (float)(frameHeight * last));
    return row / frameHeight * frameHeight;
}

void CAnimKnob::draw(CDrawContext* context) {
    if (bitmap)
        context->drawBitmap(*bitmap, {offset.x, offset.y + frameTop(value)}, size);
}
