#include "tests/threads/watchdog.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr std::chrono::milliseconds kCheckInterval{50};

} // namespace

CWatchdog::CWatchdog(std::chrono::milliseconds limit) : limit(limit) {
    thread = std::thread([this] { run(); });
}

CWatchdog::~CWatchdog() {
    stopping = true;
    thread.join();
}

std::atomic<long>& CWatchdog::watch(const char* name) {
    int slot = numThreads.load();
    names[slot] = name;
    watched[slot] = true;
    numThreads = slot + 1;
    return heartbeats[slot];
}

void CWatchdog::release(std::atomic<long>& heartbeat) {
    watched[&heartbeat - heartbeats] = false;
}

void CWatchdog::run() {
    long last[kMaxThreads] = {};
    auto since = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point changed[kMaxThreads];
    for (auto& t : changed)
        t = since;
    while (!stopping) {
        std::this_thread::sleep_for(kCheckInterval);
        auto now = std::chrono::steady_clock::now();
        for (int i = 0; i < numThreads.load(); ++i) {
            long beat = heartbeats[i].load();
            if (beat != last[i] || !watched[i]) {
                last[i] = beat;
                changed[i] = now;
                continue;
            }
            if (now - changed[i] > limit) {
                std::fprintf(stderr, "DEADLOCK: the %s thread made no progress for %lld ms\n",
                             names[i],
                             (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                                 now - changed[i])
                                 .count());
                std::fflush(stderr);
                _exit(kDeadlockStatus);
            }
        }
    }
}
