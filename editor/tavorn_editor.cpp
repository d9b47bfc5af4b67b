#include "editor/tavorn_editor.h"

#include "editor/label.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/knob.h"
#include "gui/on_off_button.h"
#include "resources/bitmap_ids.h"

CTavornEditor::CTavornEditor(CEditController& controller) : controller(controller) {
    backgroundBitmap = new CBitmap(kBackgroundBitmapId);
}

CTavornEditor::~CTavornEditor() {
    if (frame)
        close();
    backgroundBitmap->forget();
}

CRect CTavornEditor::getSize() const {
    return {0, 0, backgroundBitmap->getWidth(), backgroundBitmap->getHeight()};
}

bool CTavornEditor::open(void* parentWindow) {
    std::lock_guard<CUiLock> lock(uiLock);
    if (frame)
        close();
    CFrame* newFrame = new CFrame(getSize(), parentWindow, this);
    if (!newFrame->isOpen()) {
        delete newFrame;
        return false;
    }
    CGuiEditor::open(parentWindow);
    frame = newFrame;
    frame->setBackground(backgroundBitmap);
    if (!knobBitmap)
        knobBitmap = new CBitmap(kKnobBitmapId);
    if (!switchBitmap)
        switchBitmap = new CBitmap(kSwitchBitmapId);
    // Values recorded for an earlier window are dropped: every value is read afresh here.
    for (std::atomic<bool>& pending : pendingFlags)
        pending = false;
    createControls();
    controller.setListener(this);
    for (int i = 0; i < kNumEditorParameters; ++i)
        applyParameter(i, controller.getValue(i));
    return true;
}

void CTavornEditor::createControls() {
    for (const ControlPlace& place : kControlPlaces) {
        int index = place.parameter;
        if (place.isSwitch) {
            switches[index] = new COnOffButton(place.rect, this, index, switchBitmap, 0);
            frame->addView(switches[index]);
        } else {
            auto* knob = new CAnimKnob(place.rect, this, index, kKnobFrames, kKnobSize, knobBitmap);
            knob->setZoomFactor(kZoomFactor);
            knobs[index] = knob;
            frame->addView(knob);
            labels[index] = new CLabel(labelRectOf(place.rect));
            frame->addView(labels[index]);
        }
    }
}

void CTavornEditor::close() {
    std::lock_guard<CUiLock> lock(uiLock);
    controller.setListener(nullptr);
    CGuiEditor::close();
    delete frame;
    frame = nullptr;
    for (int i = 0; i < kNumEditorParameters; ++i) {
        knobs[i] = switches[i] = nullptr;
        labels[i] = nullptr;
    }
    if (knobBitmap)
        knobBitmap->forget();
    if (switchBitmap)
        switchBitmap->forget();
    knobBitmap = switchBitmap = nullptr;
}

void CTavornEditor::parameterChanged(int index, float value) {
    if (!inRange(index) || !isOpen())
        return;
    if (onUiThread()) {
        std::lock_guard<CUiLock> lock(uiLock);
        applyParameter(index, value);
        return;
    }
    pendingValues[index].store(value, std::memory_order_relaxed);
    pendingFlags[index].store(true, std::memory_order_release);
    anyPending.store(true, std::memory_order_release);
}

void CTavornEditor::idleWork() {
    if (!anyPending.exchange(false, std::memory_order_acquire))
        return;
    for (int i = 0; i < kNumEditorParameters; ++i)
        if (pendingFlags[i].exchange(false, std::memory_order_acquire))
            applyParameter(i, pendingValues[i].load(std::memory_order_relaxed));
}

void CTavornEditor::applyParameter(int index, float value) {
    if (!frame || !inRange(index))
        return;
    if (switches[index]) {
        switches[index]->setValue(value >= 0.5f ? 1.0f : 0.0f);
    } else if (knobs[index]) {
        knobs[index]->setValue(value);
        refreshLabel(index);
    }
}

void CTavornEditor::refreshLabel(int index) {
    char text[CEditController::kDisplaySize] = {};
    controller.getDisplay(index, text);
    if (labels[index])
        labels[index]->setText(text);
}

int CTavornEditor::parameterOf(const CControl* control) {
    if (!control)
        return -1;
    long tag = control->getTag();
    return (unsigned long)tag < (unsigned long)kNumEditorParameters ? (int)tag : -1;
}

// What the user did reaches the controller only after the lock is let go (see CUiLock): the
// controller may call a host that waits on a lock of its own.
void CTavornEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
    int index = parameterOf(control);
    if (index < 0)
        return;
    float value = control->getValue();
    if (isSwitchParameter(index))
        value = value >= 0.5f ? 1.0f : 0.0f;
    // The controller reports the value back through parameterChanged, which refills the label.
    uiLock.post([this, index, value] { controller.setValue(index, value); });
}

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
