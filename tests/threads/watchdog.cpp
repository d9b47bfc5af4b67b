/*
 * Watches registered threads from a thread of its own and ends the process when one stalls.
 * Threads raise counters handed out by watch, and run compares each counter with the value it last
 * saw, remembering when it changed. A watched counter that stays the same for longer than the
 * limit leads to a message, the stacks from printStacks and an exit. The destructor stops and
 * joins the checking thread.
 */
#include "tests/threads/watchdog.h"

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace {

constexpr std::chrono::milliseconds kCheckInterval{50};

// Where every thread of this process stands, from gdb when it is installed: a deadlock report
// without the stacks names no cause.
void printStacks() {
    // gdb runs as a child of this process, and where Yama limits ptrace a child may not attach to
    // its parent without this permission.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::string pid = std::to_string(getpid());
    const char* arguments[] = {
        "gdb", "-p", pid.c_str(), "-batch", "-nx", "-ex", "thread apply all bt 30", nullptr};
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    if (posix_spawnp(&child, "gdb", &actions, nullptr, const_cast<char**>(arguments), environ) ==
        0) {
        int status = 0;
        waitpid(child, &status, 0);
    } else {
        std::fprintf(stderr, "(gdb is not installed: no stacks)\n");
    }
    posix_spawn_file_actions_destroy(&actions);
}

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
    // Stored last: run reads the count first, so a slot it visits already has its name and flag.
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
            // A released slot counts as changed at each check, so its silence never adds up to the
            // limit.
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
                printStacks();
                // Leaves without destructors or exit handlers, which might wait for the stuck
                // threads.
                _exit(kDeadlockStatus);
            }
        }
    }
}
