// Ends the process when a thread stops making progress: each watched thread beats its
// heartbeat; one that has not beaten for the limit is taken as deadlocked, named on stderr with
// every thread's stack, and the process exits with kDeadlockStatus.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

class CWatchdog {
public:
    static constexpr int kDeadlockStatus = 3;
    static constexpr int kMaxThreads = 8;

    explicit CWatchdog(std::chrono::milliseconds limit);
    ~CWatchdog();
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

    // A heartbeat for the thread called name (a text that outlives the watchdog).
    std::atomic<long>& watch(const char* name);
    // The thread's work is over: it is not watched any more.
    void release(std::atomic<long>& heartbeat);

private:
    void run();

    std::chrono::milliseconds limit;
    const char* names[kMaxThreads] = {};
    std::atomic<long> heartbeats[kMaxThreads] = {};
    std::atomic<bool> watched[kMaxThreads] = {};
    std::atomic<int> numThreads{0};
    std::atomic<bool> stopping{false};
    std::thread thread;
};
