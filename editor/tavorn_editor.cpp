#include "editor/tavorn_editor.h"

#include "editor/label.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/knob.h"
#include "gui/on_off_button.h"

namespace {

constexpr int kDisplayBufferSize = 128;

} // namespace

AEffEditor* createTavornEditor(AudioEffect* effect) {
    return new CTavornEditor(effect);
}

CTavornEditor::CTavornEditor(AudioEffect* effect) : AEffGUIEditor(effect) {
    backgroundBitmap = new CBitmap(kBackgroundId);
    editorRect.top = 0;
    editorRect.left = 0;
    editorRect.bottom = (VstInt16)backgroundBitmap->getHeight();
    editorRect.right = (VstInt16)backgroundBitmap->getWidth();
}

CTavornEditor::~CTavornEditor() {
    if (frame)
        close();
    backgroundBitmap->forget();
}

bool CTavornEditor::getRect(ERect** rect) {
    *rect = &editorRect;
    return true;
}

bool CTavornEditor::open(void* parentWindow) {
    std::lock_guard<CUiLock> lock(uiLock);
    if (frame)
        close();
    CRect size{0, 0, backgroundBitmap->getWidth(), backgroundBitmap->getHeight()};
    CFrame* newFrame = new CFrame(size, parentWindow, this);
    if (!newFrame->isOpen()) {
        delete newFrame;
        return false;
    }
    AEffGUIEditor::open(parentWindow);
    frame = newFrame;
    frame->setBackground(backgroundBitmap);
    knobMode = kLinearMode;
    if (!knobBitmap)
        knobBitmap = new CBitmap(kKnobId);
    if (!switchBitmap)
        switchBitmap = new CBitmap(kSwitchId);
    // Values recorded for an earlier window are dropped: every value is read afresh here.
    for (std::atomic<bool>& pending : pendingFlags)
        pending = false;
    createControls();
    for (int i = 0; i < kNumEditorParameters; ++i)
        applyParameter(i, effect->getParameter(i));
    return true;
}

void CTavornEditor::createControls() {
    for (const ControlPlace& place : kControlPlaces) {
        int index = place.parameter;
        if (place.isSwitch) {
            switches[index] = new COnOffButton(place.rect, this, index, switchBitmap, 0);
            frame->addView(switches[index]);
        } else {
            auto* knob =
                new CAnimKnob(place.rect, this, index, kKnobFrames, kKnobFrameHeight, knobBitmap);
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
    AEffGUIEditor::close();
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

void CTavornEditor::setParameter(VstInt32 index, float value) {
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
    char text[kDisplayBufferSize] = {};
    effect->getParameterDisplay(index, text);
    if (labels[index])
        labels[index]->setText(text);
}

void CTavornEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
    if (!control)
        return;
    long tag = control->getTag();
    if ((unsigned long)tag >= (unsigned long)kNumEditorParameters)
        return;
    int index = (int)tag;
    float value = control->getValue();
    if (isSwitchParameter(index))
        value = value >= 0.5f ? 1.0f : 0.0f;
    // The plug-in hands the value back through setParameter, which refills the label.
    uiLock.post([this, index, value] { effect->setParameterAutomated(index, value); });
}
