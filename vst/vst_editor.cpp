#include "vst/vst_editor.h"

#include "gui/geometry.h"

namespace {

// Arrow keys as VST 2.4 virtual keys (VKEY_LEFT .. VKEY_DOWN) and modifiers (MODIFIER_*).
constexpr VstInt32 kVKeyLeft = 11;
constexpr VstInt32 kVKeyUp = 12;
constexpr VstInt32 kVKeyRight = 13;
constexpr VstInt32 kVKeyDown = 14;
constexpr VstInt32 kModifierShift = 1 << 0;
constexpr VstInt32 kModifierAlternate = 1 << 1;
constexpr VstInt32 kModifierCommand = 1 << 2;
constexpr VstInt32 kModifierControl = 1 << 3;

} // namespace

AEffEditor* createVstEditor(AudioEffect* effect) {
    return new CVstEditor(effect);
}

CVstEditor::CVstEditor(AudioEffect* effect)
    : AEffEditor(effect), controller(*effect), editor(controller) {}

bool CVstEditor::getRect(ERect** out) {
    // The size at the editor's scale, decided when the host first asks (not at construction).
    CRect size = editor.getSize();
    rect.top = (VstInt16)size.top;
    rect.left = (VstInt16)size.left;
    rect.bottom = (VstInt16)size.bottom;
    rect.right = (VstInt16)size.right;
    *out = &rect;
    return true;
}

bool CVstEditor::open(void* parentWindow) {
    CRect told = editor.getSize(); // what getRect gave the host, or would have
    if (!editor.open(parentWindow))
        return false;
    systemWindow = parentWindow;
    // The parent's monitor can ask for another scale than the system did before there was a
    // window (Windows): the host is asked to fit its window to the editor.
    CRect size = editor.getSize();
    if (size.width() != told.width() || size.height() != told.height())
        controller.sizeChanged(size.width(), size.height());
    return true;
}

void CVstEditor::close() {
    editor.close();
    systemWindow = nullptr;
}

void CVstEditor::idle() {
    editor.idle();
}

bool CVstEditor::onKeyDown(VstInt32 /*character*/, VstInt32 virtualKey, VstInt32 modifiers) {
    int direction = 0;
    if (virtualKey == kVKeyUp || virtualKey == kVKeyRight)
        direction = 1;
    else if (virtualKey == kVKeyDown || virtualKey == kVKeyLeft)
        direction = -1;
    if (!direction)
        return false;
    int buttons = 0;
    if (modifiers & kModifierShift)
        buttons |= kShift;
    if (modifiers & kModifierAlternate)
        buttons |= kAlt;
    if (modifiers & (kModifierCommand | kModifierControl))
        buttons |= kControl;
    return editor.onArrowKey(direction, buttons);
}

bool CVstEditor::setKnobMode(VstInt32 mode) {
    editor.setKnobMode(mode);
    return true;
}

void CVstEditor::setParameter(VstInt32 index, float value) {
    controller.parameterChanged(index, value);
}
