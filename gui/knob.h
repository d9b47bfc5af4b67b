// Rotary knobs. CKnob holds the interaction: a drag up or right raises the value linearly over
// 200 pixels of the 1x design (200 x zoom with Shift; on screen times the frame's scale), or, with
// Alt or in a circular knob mode, the value follows the mouse's angle over a 270-degree arc;
// Ctrl-click gives 0.5; the wheel and the arrow keys step by 0.1 (0.01 with Shift). CAnimKnob draws
// a frame of a bitmap strip.
#pragma once

#include "gui/control.h"
#include "gui/frame.h"

class CKnob : public CControl {
public:
    static constexpr float kLinearRange = 200.0f; // pixels at 1x for the whole range
    static constexpr float kArcDegrees = 270.0f;  // from lower left to lower right
    static constexpr float kStep = 0.1f;
    static constexpr float kFineStep = 0.01f;

    CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap);

    void setZoomFactor(float factor) { zoomFactor = factor; }
    float getZoomFactor() const { return zoomFactor; }

    bool onMouseDown(CPoint where, int buttons) override;
    void onMouseMoved(CPoint where, int buttons) override;
    void onMouseUp(CPoint where, int buttons) override;
    bool onWheel(CPoint where, float notches, int buttons) override;
    // direction: +1 (up or right) or -1 (down or left).
    bool onArrowKey(int direction, int buttons) override;

    // The value the angle of where around the knob's centre gives, starting from current: the
    // arc's ends outside it, and a jump of more than half the range (across the gap at the
    // bottom) stays at the end it came from.
    float angularValue(CPoint where, float current) const;
    // The value at the angle of where, on the arc's ends outside it.
    float angleToValue(CPoint where) const;

private:
    int knobMode() const;
    float scaleFactor() const;
    void startLinear(CPoint where, int buttons);
    void changeTo(float newValue);
    void step(float amount);

    float zoomFactor = 1.0f;
    bool dragging = false;
    bool angular = false;
    bool fine = false;    // Shift held at the last drag event
    CPoint dragStart;     // linear mode: where the current range began
    CPoint lastPoint;     // the position of the last drag event
    float startValue = 0; // the value there
};

class CAnimKnob : public CKnob {
public:
    // The bitmap is a strip of frameCount frames of frameHeight pixels, read from offset down.
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, int frameCount,
              int frameHeight, CBitmap* bitmap, CPoint offset = {});

    void draw(CDrawContext* context) override;
    // The strip row the value shows: values above 1 the last frame, below 0 or NaN the first.
    int frameTop(float v) const;

private:
    int frameCount;
    int frameHeight;
    CPoint offset;
};
