// The lock around the editor's frame, its controls and its window, held by one thread at a time
// and recursive (an event can lead back into the editor). Calls to the outside world (a host
// that may wait on locks of its own) must never run while it is held: they are posted, and run
// on the posting thread once it holds the lock no more, one at a time and in the order posted;
// or, where that thread should not call out (LeavePosted), at the next runPosted of another.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CUiLock {
public:
    void lock();
    bool try_lock();
    // The outermost unlock runs what this thread posted meanwhile.
    void unlock();

    // Runs call at once when this thread does not hold the lock, otherwise after its outermost
    // unlock. While another thread runs posted calls, that thread runs this one after its own.
    void post(std::function<void()> call);
    // Runs the posted calls that are waiting; on a thread that holds the lock, at its unlock.
    void runPosted();

    // While one exists, this thread's unlocks and posts leave their calls waiting.
    class LeavePosted {
    public:
        LeavePosted();
        ~LeavePosted();
        LeavePosted(const LeavePosted&) = delete;
        LeavePosted& operator=(const LeavePosted&) = delete;

    private:
        bool previous;
    };

private:
    void entered();

    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    int depth = 0; // guarded by mutex

    std::mutex postedMutex; // never held while a posted call runs
    // Takes no memory until something is posted (a closed editor posts nothing); the list
    // stays short, so taking calls from its front is cheap.
    std::vector<std::function<void()>> posted;
    bool running = false; // a thread is running posted calls (guarded by postedMutex)
};
