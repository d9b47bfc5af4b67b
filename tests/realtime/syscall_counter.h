// Counts, at the kernel, every system call one thread makes while it says it is inside the code
// under test. The thread installs a seccomp filter on itself that hands each of its system calls
// to a supervising thread (SECCOMP_RET_USER_NOTIF); the supervisor notes the call when the
// thread is inside, then lets it run (SECCOMP_USER_NOTIF_FLAG_CONTINUE). This sees what an
// interposer cannot: calls the C library makes internally and inline system-call instructions.
// vDSO clock reads make no system call and are not seen here.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class CSyscallCounter {
public:
    CSyscallCounter() = default;
    ~CSyscallCounter();
    CSyscallCounter(const CSyscallCounter&) = delete;
    CSyscallCounter& operator=(const CSyscallCounter&) = delete;

    // On the thread to be watched: installs the filter on it and starts the supervisor. False
    // (with the reason in error()) when the kernel refuses; the thread then runs unfiltered.
    bool watchThisThread();
    // Called by the watched thread around the code under test.
    void enter() { inside.store(true, std::memory_order_seq_cst); }
    void leave() { inside.store(false, std::memory_order_seq_cst); }
    // Stops the supervisor; call after the watched thread has ended.
    void stop();

    bool active() const { return listener >= 0; }
    const std::string& error() const { return reason; }
    // Calls counted since the last reset, in all and of one system call number.
    static constexpr int kMaxNumber = 512;
    unsigned long count() const { return counted.load(); }
    unsigned long countOf(int number) const { return perNumber[number].load(); }
    void reset();

private:
    void supervise();

    int listener = -1;
    std::atomic<bool> inside{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> supervising{false};
    std::atomic<unsigned long> counted{0};
    std::atomic<unsigned long> perNumber[kMaxNumber] = {};
    std::thread supervisor;
    std::string reason;
};
