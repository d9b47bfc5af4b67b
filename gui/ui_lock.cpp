/*
 * Tracks nesting and owner of a recursive mutex so that posted calls run after a thread's
 * outermost unlock. post queues under a second mutex, and runPosted drains the queue unless this
 * thread owns the lock or a drain is already under way.
 */
#include "gui/ui_lock.h"

namespace {

thread_local bool leavingPosted = false;

} // namespace

CUiLock::LeavePosted::LeavePosted() : previous(leavingPosted) {
    leavingPosted = true;
}

CUiLock::LeavePosted::~LeavePosted() {
    leavingPosted = previous;
}

void CUiLock::entered() {
    if (depth++ == 0)
        owner = std::this_thread::get_id();
}

void CUiLock::lock() {
    mutex.lock();
    entered();
}

bool CUiLock::try_lock() {
    if (!mutex.try_lock())
        return false;
    entered();
    return true;
}

void CUiLock::unlock() {
    // Read depth before mutex.unlock: afterwards another thread may be changing depth and owner.
    bool outermost = --depth == 0;
    if (outermost)
        owner = std::thread::id();
    mutex.unlock();
    if (outermost && !leavingPosted)
        runPosted();
}

void CUiLock::post(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> guard(postedMutex);
        posted.push_back(std::move(call));
    }
    if (!leavingPosted)
        runPosted();
}

void CUiLock::runPosted() {
    if (owner.load() == std::this_thread::get_id())
        return; // this thread's outermost unlock runs them
    std::unique_lock<std::mutex> guard(postedMutex);
    if (running)
        return; // the thread running them takes ours in turn
    running = true;
    while (!posted.empty()) {
        std::function<void()> call = std::move(posted.front());
        posted.erase(posted.begin());
        // Released so that the call can post more: the nested runPosted sees running and returns,
        // and this loop takes the new entry.
        guard.unlock();
        call();
        guard.lock();
    }
    running = false;
}
