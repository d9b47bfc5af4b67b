#include "gui/aeff_gui_editor.h"

#include <chrono>

#include "gui/frame.h"
#include "gui/platform_window.h"

namespace {

long long nowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {
    lastHostIdle = nowMilliseconds();
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::open(void* parentWindow) {
    std::lock_guard<CUiLock> lock(uiLock);
    uiThread = std::this_thread::get_id();
    systemWindow = parentWindow;
    opened = true;
    return true;
}

void AEffGUIEditor::close() {
    std::lock_guard<CUiLock> lock(uiLock);
    opened = false;
    systemWindow = nullptr;
}

void AEffGUIEditor::idle() {
    uiThread = std::this_thread::get_id();
    lastHostIdle = nowMilliseconds();
    // When the back end's thread holds the lock it is doing this very work, possibly calling
    // the host; waiting for it here could deadlock a host that answers on this thread.
    tryRunIdleWork();
}

unsigned AEffGUIEditor::millisecondsSinceHostIdle() const {
    return (unsigned)(nowMilliseconds() - lastHostIdle.load());
}

void AEffGUIEditor::runIdleWork() {
    std::lock_guard<CUiLock> lock(uiLock);
    runIdleWorkLocked();
}

bool AEffGUIEditor::tryRunIdleWork() {
    std::unique_lock<CUiLock> lock(uiLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    runIdleWorkLocked();
    return true;
}

void AEffGUIEditor::runIdleWorkLocked() {
    // Events can lead back here (a switch draws itself at once); that inner call only draws.
    if (!frame)
        return;
    if (inIdle) {
        frame->idle();
        return;
    }
    inIdle = true;
    if (CPlatformWindow* window = frame->getPlatformWindow())
        window->handleEvents();
    if (frame) {
        idleWork();
        frame->idle();
    }
    inIdle = false;
}

bool AEffGUIEditor::onKeyDown(VstInt32 /*character*/, VstInt32 virtualKey, VstInt32 modifiers) {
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
    std::lock_guard<CUiLock> lock(uiLock);
    return frame && frame->onArrowKey(direction, buttons);
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    knobMode = mode;
    return true;
}

void AEffGUIEditor::beginEdit(VstInt32 index) {
    if (effect)
        uiLock.post([this, index] { effect->beginEdit(index); });
}

void AEffGUIEditor::endEdit(VstInt32 index) {
    if (effect)
        uiLock.post([this, index] { effect->endEdit(index); });
}
