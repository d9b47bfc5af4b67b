/*
 * Builds the editor window from the layout table and carries values both ways between its controls
 * and the controller. User changes are posted on the UI lock and reach the controller once it is
 * released. Changes reported by the controller are applied at once on the UI thread; from other
 * threads they wait in per-parameter atomics until idleWork collects them. A change of screen
 * scale closes the window and opens a new one.
 */
#include "editor/tavorn_editor.h"

#include "editor/label.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/knob.h"
#include "gui/on_off_button.h"
#include "gui/platform_window.h"
#include "resources/bitmap_ids.h"

CTavornEditor::CTavornEditor(CEditController& controller) : controller(controller) {}

CTavornEditor::~CTavornEditor() {
    if (frame)
        close();
    // The background is the one bitmap that close leaves alone, so a reopened window at the same
    // scale can use it again; its reference is given up here.
    if (backgroundBitmap)
        backgroundBitmap->forget();
}

CUiScale CTavornEditor::getScale() const {
    if (frame)
        return frame->getScale();
    // Before a window exists the system is asked once and the answer kept, so repeated getSize
    // calls agree until close clears it.
    if (!scaleExpected) {
        expectedScale = wantedUiScale(nullptr);
        scaleExpected = true;
    }
    return expectedScale;
}

CRect CTavornEditor::getSize() const {
    return sizeAt(getScale());
}

bool CTavornEditor::open(void* parentWindow) {
    std::lock_guard<CUiLock> lock(uiLock);
    // close takes uiLock again while it is held here, so the lock must allow its owning thread to
    // re-enter.
    if (frame)
        close();
    auto newControls = std::make_unique<WindowControls>();
    CUiScale scale = wantedUiScale(parentWindow);
    CFrame* newFrame = new CFrame(sizeAt(scale), parentWindow, this, scale);
    // No member has been set for the new window yet, so a failed open leaves the editor closed
    // with frame null.
    if (!newFrame->isOpen()) {
        delete newFrame;
        return false;
    }
    CGuiEditor::open(parentWindow);
    frame = newFrame;
    controls = std::move(newControls);
    parent = parentWindow;
    takeBitmaps(scale);
    frame->setBackground(backgroundBitmap);
    // Values recorded for an earlier window are dropped: every value is read afresh here.
    for (std::atomic<bool>& pending : pendingFlags)
        pending = false;
    createControls(scale);
    // Listening starts before the values are read. A change another thread makes during the loop
    // is then recorded as pending and applied at the next idle; in the reverse order it could be
    // lost.
    controller.setListener(this);
    for (int i = 0; i < kNumEditorParameters; ++i)
        applyParameter(i, controller.getValue(i));
    return true;
}

void CTavornEditor::takeBitmaps(CUiScale scale) {
    int backgroundId = bitmapIdAt(kBackgroundBitmapId, scale.step());
    // The resource id depends on the scale step, so the held background is swapped only when the
    // step selects another picture.
    if (!backgroundBitmap || backgroundBitmap->getResourceId() != backgroundId) {
        if (backgroundBitmap)
            backgroundBitmap->forget();
        backgroundBitmap = CBitmap::shared(backgroundId);
    }
    knobBitmap = CBitmap::shared(bitmapIdAt(kKnobBitmapId, scale.step()));
    switchBitmap = CBitmap::shared(bitmapIdAt(kSwitchBitmapId, scale.step()));
}

void CTavornEditor::createControls(CUiScale scale) {
    for (const ControlPlace& place : kControlPlaces) {
        int index = place.parameter;
        CRect rect = scale.rect(place.rect);
        if (place.isSwitch) {
            controls->switches[index] = new COnOffButton(rect, this, index, switchBitmap, 0);
            frame->addView(controls->switches[index]);
        } else {
            auto* knob =
                new CAnimKnob(rect, this, index, kKnobFrames, scale.pixels(kKnobSize), knobBitmap);
            knob->setZoomFactor(kZoomFactor);
            controls->knobs[index] = knob;
            frame->addView(knob);
            controls->labels[index] = new CLabel(scale.rect(labelRectOf(place.rect)));
            frame->addView(controls->labels[index]);
        }
    }
}

void CTavornEditor::close() {
    std::lock_guard<CUiLock> lock(uiLock);
    // Detached first, so that later changes are not sent to an editor whose controls are being
    // torn down. The bitmaps are released only after the frame that draws with them is gone.
    controller.setListener(nullptr);
    CGuiEditor::close();
    delete frame;
    frame = nullptr;
    controls.reset();
    if (knobBitmap)
        knobBitmap->forget();
    if (switchBitmap)
        switchBitmap->forget();
    knobBitmap = switchBitmap = nullptr;
    scaleExpected = false; // the next open, or getSize, asks the system again
}

void CTavornEditor::parameterChanged(int index, float value) {
    if (!inRange(index) || !isOpen())
        return;
    if (onUiThread()) {
        // This runs inside a call of the host (its setParameter), which may hold a lock of its
        // own: calls for the host that the back end's thread left waiting stay for the host's
        // next idle instead of running at this unlock.
        CUiLock::LeavePosted insideAHostCall;
        std::lock_guard<CUiLock> lock(uiLock);
        applyParameter(index, value);
        return;
    }
    // The value is stored before its flag, and the flag before anyPending; idleWork reads them in
    // the opposite order, so a flag it sees set guarantees a value at least that new. Changes
    // between two idles merge: 0.2 followed by 0.6 is applied once, as 0.6.
    pendingValues[index].store(value, std::memory_order_relaxed);
    pendingFlags[index].store(true, std::memory_order_release);
    anyPending.store(true, std::memory_order_release);
}

void CTavornEditor::followDpiChange() {
    CPlatformWindow* window = frame->getPlatformWindow();
    if (!window || !window->takeDpiChange() || wantedUiScale(parent) == frame->getScale())
        return;
    if (!open(parent))
        return;
    CRect size = getSize();
    uiLock.post([this, size] { controller.sizeChanged(size.width(), size.height()); });
}

void CTavornEditor::idleWork() {
    followDpiChange();
    // Cleared before the scan, so a change arriving during the loop raises it again and is found
    // at the next idle at the latest.
    if (!anyPending.exchange(false, std::memory_order_acquire))
        return;
    for (int i = 0; i < kNumEditorParameters; ++i)
        if (pendingFlags[i].exchange(false, std::memory_order_acquire))
            applyParameter(i, pendingValues[i].load(std::memory_order_relaxed));
}

void CTavornEditor::applyParameter(int index, float value) {
    if (!frame || !inRange(index))
        return;
    // An index has either a switch or a knob with a label. Switches snap at 0.5, so 0.49 shows off
    // and 0.5 shows on.
    if (CControl* button = controls->switches[index]) {
        button->setValue(value >= 0.5f ? 1.0f : 0.0f);
    } else if (CControl* knob = controls->knobs[index]) {
        knob->setValue(value);
        refreshLabel(index);
    }
}

void CTavornEditor::refreshLabel(int index) {
    // Starts zeroed, so if nothing is written the label shows "---". The text describes the
    // controller's current value, not the one just passed to applyParameter.
    char text[CEditController::kDisplaySize] = {};
    controller.getDisplay(index, text);
    if (CLabel* label = getLabel(index))
        label->setText(text);
}

int CTavornEditor::parameterOf(const CControl* control) {
    if (!control)
        return -1;
    long tag = control->getTag();
    // The unsigned comparison rejects negative tags too: -1 becomes a huge number and fails the
    // test against 64.
    return (unsigned long)tag < (unsigned long)kNumEditorParameters ? (int)tag : -1;
}

// What the user did reaches the controller only after the lock is let go (see CUiLock): the
// controller may call a host that waits on a lock of its own.
void CTavornEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
    int index = parameterOf(control);
    if (index < 0)
        return;
    // Read now and captured by value, since the posted call runs later, when the control may have
    // moved on.
    float value = control->getValue();
    if (isSwitchParameter(index))
        value = value >= 0.5f ? 1.0f : 0.0f;
    // The controller reports the value back through parameterChanged, which refills the label.
    uiLock.post([this, index, value] { controller.setValue(index, value); });
}

// The begin, the values and the end are all posted on uiLock, so the gesture stays bracketed only
// if posts run in the order they were made.
void CTavornEditor::controlBeginEdit(CControl* control) {
    int index = parameterOf(control);
    if (index >= 0)
        uiLock.post([this, index] { controller.beginGesture(index); });
}

void CTavornEditor::controlEndEdit(CControl* control) {
    int index = parameterOf(control);
    if (index >= 0)
        uiLock.post([this, index] { controller.endGesture(index); });
}
