#include "gui/gui_editor.h"

#include <chrono>

#include "gui/frame.h"
#include "gui/platform_window.h"

namespace {

// The host counts as idling for drawing while it called idle within the last 100 ms, and as
// idling at all (so that only its own thread calls it) within the last second.
constexpr unsigned kHostIdleGraceMs = 100;
constexpr unsigned kHostAwayMs = 1000;

long long nowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

CGuiEditor::CGuiEditor() {
    lastHostIdle = nowMilliseconds();
}

CGuiEditor::~CGuiEditor() = default;

bool CGuiEditor::open(void* /*parentWindow*/) {
    std::lock_guard<CUiLock> lock(uiLock);
    uiThread = std::this_thread::get_id();
    hostIdled = false;
    opened = true;
    return true;
}

void CGuiEditor::close() {
    std::lock_guard<CUiLock> lock(uiLock);
    opened = false;
}

void CGuiEditor::idle() {
    uiThread = std::this_thread::get_id();
    lastHostIdle = nowMilliseconds();
    hostIdled = true;
    // When the back end's thread holds the lock it is doing this very work.
    tryRunIdleWork();
    uiLock.runPosted(); // what the back end's thread left for the host
}

void CGuiEditor::fillInForHostIdle() {
    unsigned sinceHostIdle = millisecondsSinceHostIdle();
    if (sinceHostIdle <= kHostIdleGraceMs)
        return;
    if (!hostIdled || sinceHostIdle > kHostAwayMs) {
        tryRunIdleWork();
        uiLock.runPosted();
        return;
    }
    CUiLock::LeavePosted forTheHost;
    tryRunIdleWork();
}

unsigned CGuiEditor::millisecondsSinceHostIdle() const {
    return (unsigned)(nowMilliseconds() - lastHostIdle.load());
}

void CGuiEditor::runIdleWork() {
    std::lock_guard<CUiLock> lock(uiLock);
    runIdleWorkLocked();
}

bool CGuiEditor::tryRunIdleWork() {
    std::unique_lock<CUiLock> lock(uiLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    runIdleWorkLocked();
    return true;
}

void CGuiEditor::runIdleWorkLocked() {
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
        idleWork(); // may build the window again, or fail to
        if (frame)
            frame->idle();
    }
    inIdle = false;
}

bool CGuiEditor::onArrowKey(int direction, int buttons) {
    std::lock_guard<CUiLock> lock(uiLock);
    return frame && frame->onArrowKey(direction, buttons);
}

void CGuiEditor::setKnobMode(int mode) {
    std::lock_guard<CUiLock> lock(uiLock);
    if (frame)
        frame->setKnobMode(mode);
}

int CGuiEditor::getKnobMode() const {
    CFrame* current = frame;
    return current ? current->getKnobMode() : kLinearMode;
}
