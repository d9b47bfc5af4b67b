/*
 * Composes the background and the controls in a back buffer, presents what changed at idle, and
 * routes window events to the controls. A control that accepts a press becomes mouseControl and
 * receives the moves and the release until onMouseUp clears it. Without a platform window there is
 * no context, and idle and drawAll do nothing.
 */
#include "gui/frame.h"

#include "gui/bitmap.h"
#include "gui/control.h"
#include "gui/platform_window.h"

CFrame::CFrame(const CRect& size, void* parent, CGuiEditor* editor, CUiScale scale)
    : size(size), editor(editor), scale(scale), backBuffer(size.width(), size.height()) {
    window = createPlatformWindow(this, parent);
    if (window)
        context = new CDrawContext(backBuffer, window->textPainter(), scale);
}

CFrame::~CFrame() {
    delete window; // no more events reach the controls
    for (CControl* control : views)
        delete control;
    delete context;
    if (background)
        background->forget();
}

void CFrame::setBackground(CBitmap* bitmap) {
    // The new bitmap is retained before the old one is released, so setting the current background
    // again cannot drop its last reference in between.
    if (bitmap)
        bitmap->remember();
    if (background)
        background->forget();
    background = bitmap;
    everDrawn = false;
}

void CFrame::addView(CControl* control) {
    control->attach(this);
    views.push_back(control);
}

void CFrame::restoreBackground(const CRect& area) {
    if (background)
        backBuffer.copyFrom(background->getPixels(), {area.left, area.top}, area);
    else
        backBuffer.fill(area, 0);
}

void CFrame::drawControl(CControl* control) {
    // A control that doesn't cover its whole area needs the background put back first, or its
    // previous picture would show through.
    if (!control->isOpaque())
        restoreBackground(control->getViewSize());
    control->draw(context);
    control->markDrawn();
    ++controlDraws;
}

void CFrame::drawAll() {
    if (!context)
        return;
    restoreBackground(backBuffer.bounds());
    for (CControl* control : views)
        drawControl(control);
    everDrawn = true;
    window->present(backBuffer.bounds());
}

void CFrame::idle() {
    if (!context)
        return;
    // The first idle, and the first after a background change, draws every control whether dirty
    // or not.
    if (!everDrawn) {
        drawAll();
        return;
    }
    CRect changed;
    for (CControl* control : views) {
        if (control->isDirty()) {
            drawControl(control);
            // Dirty controls spanning x 0 to 10 and 50 to 60 give one present spanning 0 to 60.
            changed = changed.unite(control->getViewSize());
        }
    }
    if (!changed.isEmpty())
        window->present(changed);
}

CControl* CFrame::controlAt(CPoint where) const {
    // Searched backwards because later controls are drawn over earlier ones: the topmost one gets
    // the event.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->getViewSize().contains(where))
            return *it;
    return nullptr;
}

void CFrame::onMouseDown(CPoint where, int buttons) {
    // A second button pressed during a gesture is ignored, so the gesture keeps its control.
    if (mouseControl)
        return;
    CControl* control = controlAt(where);
    hoverControl = control;
    lastMouse = where;
    if (control && control->onMouseDown(where, buttons)) {
        mouseControl = control;
        if (window)
            window->captureMouse(true);
    }
}

void CFrame::onMouseMoved(CPoint where, int buttons) {
    lastMouse = where;
    if (mouseControl)
        mouseControl->onMouseMoved(where, buttons);
    else
        hoverControl = controlAt(where);
}

void CFrame::onMouseUp(CPoint where, int buttons) {
    CControl* control = mouseControl;
    // Cleared before the capture is released, so an onMouseLost arriving from that release finds
    // no gesture to end a second time.
    mouseControl = nullptr;
    if (!control)
        return;
    if (window)
        window->captureMouse(false);
    control->onMouseUp(where, buttons);
}

void CFrame::onMouseLost() {
    if (mouseControl)
        onMouseUp(lastMouse, 0);
}

void CFrame::onWheel(CPoint where, float notches, int buttons) {
    if (mouseControl)
        return;
    if (CControl* control = controlAt(where))
        control->onWheel(where, notches, buttons);
}

bool CFrame::onArrowKey(int direction, int buttons) {
    return !mouseControl && hoverControl && hoverControl->onArrowKey(direction, buttons);
}
