// A control: a rectangle of the frame with a value from 0 to 1 and a tag. Controls only change
// their value and mark themselves; the frame draws the marked ones at idle.
#pragma once

#include <bit>
#include <cstdint>

#include "gui/geometry.h"

class CBitmap;
class CControl;
class CDrawContext;
class CFrame;

// Told by a control whenever the user changed it.
class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    // A click with modifiers offered to the listener first; non-zero means it took the click.
    virtual long controlModifierClicked(CControl* /*control*/, long /*buttons*/) { return 0; }
    // A user's gesture on the control begins and ends; every valueChanged of it lies between.
    virtual void controlBeginEdit(CControl* /*control*/) {}
    virtual void controlEndEdit(CControl* /*control*/) {}
};

class CControl {
public:
    // The control holds a reference on bitmap (which may be null).
    CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap);
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    virtual void draw(CDrawContext* context) = 0;
    // Mouse and key handling; true when the control used the event. The position is in window
    // pixels, buttons a combination of CButtonState.
    virtual bool onMouseDown(CPoint /*where*/, int /*buttons*/) { return false; }
    virtual void onMouseMoved(CPoint /*where*/, int /*buttons*/) {}
    virtual void onMouseUp(CPoint /*where*/, int /*buttons*/) {}
    virtual bool onWheel(CPoint /*where*/, float /*notches*/, int /*buttons*/) { return false; }
    virtual bool onArrowKey(int /*direction*/, int /*buttons*/) { return false; }

    void setValue(float newValue) { value = newValue; }
    float getValue() const { return value; }
    long getTag() const { return tag; }
    const CRect& getViewSize() const { return size; }
    CBitmap* getBitmap() const { return bitmap; }
    CControlListener* getListener() const { return listener; }

    // Needs drawing: marked, or its value differs from the one last drawn. The values are
    // compared bit for bit, so that a NaN that was drawn does not count as a change.
    bool isDirty() const {
        return dirty || std::bit_cast<uint32_t>(value) != std::bit_cast<uint32_t>(drawnValue);
    }
    void setDirty(bool state = true) { dirty = state; }
    void markDrawn() {
        dirty = false;
        drawnValue = value;
    }
    // Draws over its whole rectangle; otherwise the frame restores the background first.
    bool isOpaque() const { return opaque; }

    void attach(CFrame* owner) { frame = owner; }
    CFrame* getFrame() const { return frame; }

protected:
    // Bracket a user's gesture (told to the listener).
    void beginEdit();
    void endEdit();
    // Tells the listener of a change made by the user.
    void notifyListener();

    CRect size;
    CControlListener* listener;
    long tag;
    CBitmap* bitmap;
    CFrame* frame = nullptr;
    float value = 0.0f;
    float drawnValue = -1.0f;
    bool dirty = true;
    bool opaque = false;
};
