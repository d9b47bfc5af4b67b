#include "tests/realtime/syscall_counter.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

constexpr int kPollMs = 20;

} // namespace

CSyscallCounter::~CSyscallCounter() {
    stop();
}

bool CSyscallCounter::watchThisThread() {
    // Every system call of this thread goes to the supervisor; calls of another ABI (none here)
    // pass.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
    };
    sock_fprog filter{(unsigned short)(sizeof(program) / sizeof(program[0])), program};
    // Without privileges a filter needs no_new_privs; it only affects this thread's execs.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        reason = std::string("PR_SET_NO_NEW_PRIVS: ") + std::strerror(errno);
        return false;
    }
    // Starting the supervisor first: once the filter is in, this thread's own thread creation
    // would wait for a supervisor that does not run yet.
    std::atomic<int> ready{-1};
    supervisor = std::thread([this, &ready] {
        while (ready.load() == -1) {
        }
        if (ready.load() >= 0)
            supervise();
    });
    long fd =
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter);
    if (fd < 0) {
        reason = std::string("seccomp: ") + std::strerror(errno);
        ready.store(-2);
        supervisor.join();
        return false;
    }
    listener = (int)fd;
    ready.store((int)fd);
    // ready lives on this stack: wait (without a system call) until the supervisor is past it.
    while (!supervising.load()) {
    }
    return true;
}

void CSyscallCounter::supervise() {
    supervising.store(true);
    seccomp_notif_sizes sizes{};
    if (syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0)
        return;
    // The kernel may know larger records than these headers; room for what it says.
    alignas(8) unsigned char request[512] = {};
    alignas(8) unsigned char response[512] = {};
    if (sizes.seccomp_notif > sizeof(request) || sizes.seccomp_notif_resp > sizeof(response))
        return;
    pollfd watch{listener, POLLIN, 0};
    while (!stopping.load()) {
        int ready = poll(&watch, 1, kPollMs);
        if (ready <= 0)
            continue;
        if (watch.revents & (POLLHUP | POLLERR | POLLNVAL))
            break; // the watched thread has ended
        std::memset(request, 0, sizeof(request));
        auto* notification = reinterpret_cast<seccomp_notif*>(request);
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, notification) != 0)
            continue;
        if (inside.load(std::memory_order_seq_cst)) {
            counted.fetch_add(1);
            int number = notification->data.nr;
            perNumber[number >= 0 && number < kMaxNumber ? number : kMaxNumber - 1].fetch_add(1);
        }
        std::memset(response, 0, sizeof(response));
        auto* answer = reinterpret_cast<seccomp_notif_resp*>(response);
        answer->id = notification->id;
        answer->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, answer);
    }
}

void CSyscallCounter::stop() {
    stopping.store(true);
    if (supervisor.joinable())
        supervisor.join();
    if (listener >= 0) {
        ::close(listener);
        listener = -1;
    }
}

void CSyscallCounter::reset() {
    counted.store(0);
    for (std::atomic<unsigned long>& n : perNumber)
        n.store(0);
}
