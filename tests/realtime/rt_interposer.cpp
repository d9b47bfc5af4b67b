// What this sees: every call that reaches the interposed functions below through a module's
// procedure linkage table, which is how a shared object (the plug-in with its statically linked
// C++ runtime among them) calls into the C library. operator new inside the plug-in is its own
// static copy, bound inside the plug-in, so it shows up here as the malloc it calls. What it
// cannot see: calls the C library makes to itself (fwrite reaching write, malloc reaching mmap),
// inline system-call instructions, and functions not listed here; the host's system-call filter
// (syscall_counter.h) counts those at the kernel.
#include "tests/realtime/rt_interposer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" {
// glibc's own allocator entry points, declared by hand and called directly. The allocation
// wrappers can't fetch their targets with dlsym as the others do: dlsym may allocate, and that
// would come straight back into the wrapper asking for the address.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace rtprobe {
namespace {

// Initial-exec: the flag lives in the static TLS block, so reading it never allocates (the
// library is loaded with the program, not by dlopen).
thread_local bool armed __attribute__((tls_model("initial-exec"))) = false;

// One total per Kind, indexed by the enum's value and shared by all threads, so a count tells how
// often but not which thread.
std::atomic<unsigned long> counts[kNumKinds];
constexpr size_t kMaxHits = 64;
// A fixed array, because recording a hit must not allocate: note runs inside malloc itself.
Hit hits[kMaxHits];
// Hits claimed since the last reset, not hits stored. It goes on growing past kMaxHits, so readers
// have to clamp it before using it as a length.
std::atomic<size_t> hitCount{0};

// Runs inside every interposed function, so it may not allocate, lock or call anything interposed
// here. The function name is kept as a pointer, not copied; it has to be a string that outlives
// the hit, such as a literal or a name from kNext.
void note(Kind kind, const char* function, const void* caller) {
    // The flag belongs to the calling thread, so other threads using the same functions leave no
    // trace in the totals.
    if (!armed)
        return;
    counts[static_cast<int>(kind)].fetch_add(1, std::memory_order_relaxed);
    // fetch_add hands each call its own slot, so two armed threads don't write the same entry. The
    // 64th hit gets slot 63 and is stored; the 65th gets slot 64 and is only counted.
    size_t slot = hitCount.fetch_add(1, std::memory_order_relaxed);
    if (slot < kMaxHits)
        hits[slot] = {kind, function, caller};
}

// The functions reached through dlsym(RTLD_NEXT): one row each, resolved when the library
// loads so that no lookup (which may allocate) happens while a thread is armed.
enum Next {
    // The position is the link to kNext and nextAddress: kMutexLock is 0 and must meet the row
    // "pthread_mutex_lock", kSemWait is 20 and must meet "sem_wait". Inserting a name here without
    // a row at the same place shifts every later function onto its neighbour's address and kind.
    kMutexLock,
    kMutexTrylock,
    kMutexTimedlock,
    kMutexClocklock,
    kMutexUnlock,
    kRwlockRdlock,
    kRwlockTryrdlock,
    kRwlockTimedrdlock,
    kRwlockWrlock,
    kRwlockTrywrlock,
    kRwlockTimedwrlock,
    kRwlockUnlock,
    kCondWait,
    kCondTimedwait,
    kCondClockwait,
    kCondSignal,
    kCondBroadcast,
    kSpinLock,
    kSpinTrylock,
    kSpinUnlock,
    kSemWait,
    kSemTrywait,
    kSemTimedwait,
    kSemClockwait,
    kSemPost,
    kPthreadJoin,
    kPthreadCreate,
    kNanosleep,
    kClockNanosleep,
    kUsleep,
    kSleep,
    kSchedYield,
    kPoll,
    kPpoll,
    kSelect,
    kPselect,
    kRead,
    kWrite,
    kReadv,
    kWritev,
    kPread,
    kPwrite,
    kOpen,
    kOpenat,
    kClose,
    kIoctl,
    kFcntl,
    kMmap,
    kMunmap,
    kMremap,
    kMprotect,
    kMadvise,
    kSbrk,
    kSyscall,
    kClockGettime,
    kGettimeofday,
    kTime,
    kNumNext
};

// The symbol to look up, which is also the name reported in a hit, and the total its calls go to.
struct NextFunction {
    const char* name;
    Kind kind;
};

// Rows in the order of Next. The lock kind covers releases, signals, posts and the try variants as
// well as waits, so one lock and unlock pair adds 2. poll and select count as sleeps whatever
// their timeout, since the kind is fixed per function and arguments aren't looked at.
constexpr NextFunction kNext[kNumNext] = {
    {"pthread_mutex_lock", Kind::kLock},
    {"pthread_mutex_trylock", Kind::kLock},
    {"pthread_mutex_timedlock", Kind::kLock},
    {"pthread_mutex_clocklock", Kind::kLock},
    {"pthread_mutex_unlock", Kind::kLock},
    {"pthread_rwlock_rdlock", Kind::kLock},
    {"pthread_rwlock_tryrdlock", Kind::kLock},
    {"pthread_rwlock_timedrdlock", Kind::kLock},
    {"pthread_rwlock_wrlock", Kind::kLock},
    {"pthread_rwlock_trywrlock", Kind::kLock},
    {"pthread_rwlock_timedwrlock", Kind::kLock},
    {"pthread_rwlock_unlock", Kind::kLock},
    {"pthread_cond_wait", Kind::kLock},
    {"pthread_cond_timedwait", Kind::kLock},
    {"pthread_cond_clockwait", Kind::kLock},
    {"pthread_cond_signal", Kind::kLock},
    {"pthread_cond_broadcast", Kind::kLock},
    {"pthread_spin_lock", Kind::kLock},
    {"pthread_spin_trylock", Kind::kLock},
    {"pthread_spin_unlock", Kind::kLock},
    {"sem_wait", Kind::kLock},
    {"sem_trywait", Kind::kLock},
    {"sem_timedwait", Kind::kLock},
    {"sem_clockwait", Kind::kLock},
    {"sem_post", Kind::kLock},
    {"pthread_join", Kind::kLock},
    {"pthread_create", Kind::kSystemCall},
    {"nanosleep", Kind::kSleep},
    {"clock_nanosleep", Kind::kSleep},
    {"usleep", Kind::kSleep},
    {"sleep", Kind::kSleep},
    {"sched_yield", Kind::kSleep},
    {"poll", Kind::kSleep},
    {"ppoll", Kind::kSleep},
    {"select", Kind::kSleep},
    {"pselect", Kind::kSleep},
    {"read", Kind::kSystemCall},
    {"write", Kind::kSystemCall},
    {"readv", Kind::kSystemCall},
    {"writev", Kind::kSystemCall},
    {"pread", Kind::kSystemCall},
    {"pwrite", Kind::kSystemCall},
    {"open", Kind::kSystemCall},
    {"openat", Kind::kSystemCall},
    {"close", Kind::kSystemCall},
    {"ioctl", Kind::kSystemCall},
    {"fcntl", Kind::kSystemCall},
    {"mmap", Kind::kSystemCall},
    {"munmap", Kind::kSystemCall},
    {"mremap", Kind::kSystemCall},
    {"mprotect", Kind::kSystemCall},
    {"madvise", Kind::kSystemCall},
    {"sbrk", Kind::kSystemCall},
    {"syscall", Kind::kSystemCall},
    {"clock_gettime", Kind::kClock},
    {"gettimeofday", Kind::kClock},
    {"time", Kind::kClock},
};

// Static storage starts out zeroed, so null means not looked up yet, even for calls made before
// resolveAll has run.
std::atomic<void*> nextAddress[kNumNext];

// Gives the address of the real function, looking it up on first use. Two threads may both find
// null and both ask dlsym; they store the same address, so no lock is needed. A name that isn't
// found stays null and is looked up again on each call.
void* resolve(Next which) {
    void* address = nextAddress[which].load(std::memory_order_acquire);
    if (!address) {
        // RTLD_NEXT searches the modules after this one. Calling the function by its plain name
        // would find the wrapper again and recurse without end.
        address = dlsym(RTLD_NEXT, kNext[which].name);
        nextAddress[which].store(address, std::memory_order_release);
    }
    return address;
}

// Runs at load time. A call made earlier, from another module's constructor say, still works,
// because forward resolves its own function when the address is missing.
__attribute__((constructor)) void resolveAll() {
    for (int i = 0; i < kNumNext; ++i)
        resolve(static_cast<Next>(i));
}

// Counts the call (as made from caller) and forwards it to the next definition. A function the
// C library lacks answers ENOSYS.
template <typename R, typename... Args> R forward(Next which, const void* caller, Args... args) {
    // Counted before the call, so a lock or sleep that blocks for long, or doesn't return, is
    // already on record.
    note(kNext[which].kind, kNext[which].name, caller);
    void* address = resolve(which);
    if (!address) {
        errno = ENOSYS;
        // Converted to the return type: -1 for an int or time_t, but the largest unsigned value
        // for sleep.
        return R(-1);
    }
    // The function type is built from the deduced argument types, so wrappers must pass their
    // parameters with exactly the types of the C prototype. read passes int, void* and size_t and
    // gets ssize_t (*)(int, void*, size_t); a bare literal 0 in place of a size_t would give the
    // wrong type and still compile.
    return reinterpret_cast<R (*)(Args...)>(address)(args...);
}

// Shared by the operator new forms. It goes to the __libc_ functions and not to malloc above, so
// one new is one hit. An alignment of 0 means none was asked for. A size of 0 becomes 1, so a null
// result can only mean that memory ran out.
void* countedAllocation(const char* function, const void* caller, size_t size,
                        size_t alignment = 0) {
    note(Kind::kAllocation, function, caller);
    return alignment ? __libc_memalign(alignment, size ? size : 1) : __libc_malloc(size ? size : 1);
}

// Serves plain and aligned blocks alike, since __libc_free takes what both __libc_malloc and
// __libc_memalign return. Deleting a null pointer through here is counted too.
void countedFree(const char* function, const void* caller, void* pointer) {
    note(Kind::kAllocation, function, caller);
    __libc_free(pointer);
}

} // namespace

// Returns string literals, so the caller owns nothing. kCount, which is a bound and not a real
// kind, ends up at the question mark.
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::kAllocation:
        return "allocation";
    case Kind::kLock:
        return "lock";
    case Kind::kSleep:
        return "sleep";
    case Kind::kSystemCall:
        return "system call";
    case Kind::kClock:
        return "clock";
    default:
        return "?";
    }
}

// Sets a flag and keeps no depth: after two calls, a single disarm ends the counting. Totals are
// left as they were, so call reset first for a fresh measurement.
void arm() {
    armed = true;
}

void disarm() {
    armed = false;
}

// Kind::kCount is not a valid argument, as it would index one past the array.
unsigned long count(Kind kind) {
    return counts[static_cast<int>(kind)].load(std::memory_order_relaxed);
}

// Reads the totals one after another, so the sum is exact only while no armed thread is still
// counting.
unsigned long total() {
    unsigned long sum = 0;
    for (int i = 0; i < kNumKinds; ++i)
        sum += counts[i].load(std::memory_order_relaxed);
    return sum;
}

// out needs room for the smaller of max and 64 entries. With 70 hits counted, max 10 copies 10 and
// max 100 copies 64. An entry is filled after hitCount has grown, so call this once the armed
// threads have finished and been synchronised with.
size_t firstHits(Hit* out, size_t max) {
    size_t n = hitCount.load(std::memory_order_relaxed);
    if (n > kMaxHits)
        n = kMaxHits;
    if (n > max)
        n = max;
    for (size_t i = 0; i < n; ++i)
        out[i] = hits[i];
    return n;
}

// Clears the totals for all threads but leaves their armed flags alone. Old entries stay in hits,
// out of reach because hitCount is 0 again. Call it while no armed thread is counting, or hits
// made meanwhile are partly lost.
void reset() {
    for (std::atomic<unsigned long>& c : counts)
        c.store(0, std::memory_order_relaxed);
    hitCount.store(0, std::memory_order_relaxed);
}

} // namespace rtprobe

using rtprobe::countedAllocation;
using rtprobe::countedFree;
using rtprobe::forward;
using rtprobe::Kind;
using rtprobe::note;

// A macro because it must expand in the interposed function itself, where level 0 is the address
// in the code that called it. Inside note or forward the same builtin would name a place in this
// library.
#define CALLER __builtin_return_address(0)

// --- allocation: the C library's allocator entry points and the C++ operators ---
extern "C" {

void* malloc(size_t size) noexcept {
    note(Kind::kAllocation, "malloc", CALLER);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    note(Kind::kAllocation, "calloc", CALLER);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept {
    note(Kind::kAllocation, "realloc", CALLER);
    return __libc_realloc(pointer, size);
}

// Counted even when the product overflows and nothing is allocated.
void* reallocarray(void* pointer, size_t count, size_t size) noexcept {
    note(Kind::kAllocation, "reallocarray", CALLER);
    size_t bytes;
    // On 64 bits, a count of 2^33 and a size of 2^31 would multiply to 0 and yield a block far too
    // small. The refusal leaves the old block valid and still owned by the caller.
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(pointer, bytes);
}

// A null pointer is counted like any other and then ignored by the C library.
void free(void* pointer) noexcept {
    note(Kind::kAllocation, "free", CALLER);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) noexcept {
    note(Kind::kAllocation, "memalign", CALLER);
    return __libc_memalign(alignment, size);
}

// Same allocator entry as memalign; the separate name only shows in the hits.
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    note(Kind::kAllocation, "aligned_alloc", CALLER);
    return __libc_memalign(alignment, size);
}

// Reports failure through the return value, and writes *result only on success.
int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    note(Kind::kAllocation, "posix_memalign", CALLER);
    // The alignment must be a power of two no smaller than a pointer. 32 & 31 is 0 and passes, 24
    // & 23 is 16 and is refused, and 4 fails the first test on a 64-bit build.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void* valloc(size_t size) noexcept {
    note(Kind::kAllocation, "valloc", CALLER);
    return __libc_valloc(size);
}

void* pvalloc(size_t size) noexcept {
    note(Kind::kAllocation, "pvalloc", CALLER);
    return __libc_pvalloc(size);
}

} // extern "C"

void* operator new(size_t size) {
    if (void* pointer = countedAllocation("operator new", CALLER, size))
        return pointer;
    throw std::bad_alloc();
}

// Replaced separately because the default array form calls the plain one, which would record the
// hit under the wrong name with a caller inside the C++ runtime.
void* operator new[](size_t size) {
    if (void* pointer = countedAllocation("operator new[]", CALLER, size))
        return pointer;
    throw std::bad_alloc();
}

// The nothrow forms hand a null result back to the caller instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation("operator new", CALLER, size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation("operator new[]", CALLER, size);
}

// An align_val_t is never 0 for a valid request, so countedAllocation takes its memalign branch.
void* operator new(size_t size, std::align_val_t alignment) {
    if (void* pointer = countedAllocation("operator new", CALLER, size, size_t(alignment)))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[](size_t size, std::align_val_t alignment) {
    if (void* pointer = countedAllocation("operator new[]", CALLER, size, size_t(alignment)))
        return pointer;
    throw std::bad_alloc();
}

void operator delete(void* pointer) noexcept {
    countedFree("operator delete", CALLER, pointer);
}

void operator delete[](void* pointer) noexcept {
    countedFree("operator delete[]", CALLER, pointer);
}

// The size isn't needed to free the block. The sized forms exist because the defaults would pass
// through the unsized ones and hide the real caller.
void operator delete(void* pointer, size_t) noexcept {
    countedFree("operator delete", CALLER, pointer);
}

void operator delete[](void* pointer, size_t) noexcept {
    countedFree("operator delete[]", CALLER, pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept {
    countedFree("operator delete", CALLER, pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept {
    countedFree("operator delete[]", CALLER, pointer);
}

void operator delete(void* pointer, size_t, std::align_val_t) noexcept {
    countedFree("operator delete", CALLER, pointer);
}

void operator delete[](void* pointer, size_t, std::align_val_t) noexcept {
    countedFree("operator delete[]", CALLER, pointer);
}

// --- locks, waits, sleeps, system-call wrappers and clocks ---
using namespace rtprobe;

extern "C" {

// From here on most wrappers only name their row and pass their arguments along; results and errno
// come back as the real function left them.
int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    return forward<int>(kMutexLock, CALLER, mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
    return forward<int>(kMutexTrylock, CALLER, mutex);
}
int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* until) noexcept {
    return forward<int>(kMutexTimedlock, CALLER, mutex, until);
}
int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock,
                            const timespec* until) noexcept {
    return forward<int>(kMutexClocklock, CALLER, mutex, clock, until);
}
int pthread_mutex_unlock(pthread_mutex_t* mutex) noexcept {
    return forward<int>(kMutexUnlock, CALLER, mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept {
    return forward<int>(kRwlockRdlock, CALLER, lock);
}
int pthread_rwlock_tryrdlock(pthread_rwlock_t* lock) noexcept {
    return forward<int>(kRwlockTryrdlock, CALLER, lock);
}
int pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, const timespec* until) noexcept {
    return forward<int>(kRwlockTimedrdlock, CALLER, lock, until);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept {
    return forward<int>(kRwlockWrlock, CALLER, lock);
}
int pthread_rwlock_trywrlock(pthread_rwlock_t* lock) noexcept {
    return forward<int>(kRwlockTrywrlock, CALLER, lock);
}
int pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, const timespec* until) noexcept {
    return forward<int>(kRwlockTimedwrlock, CALLER, lock, until);
}
int pthread_rwlock_unlock(pthread_rwlock_t* lock) noexcept {
    return forward<int>(kRwlockUnlock, CALLER, lock);
}
// The functions without noexcept are cancellation points in glibc, where cancelling a thread
// unwinds the stack through this frame; noexcept would end the process instead. Releasing and
// retaking the mutex happens inside the C library, so a wait is one hit.
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    return forward<int>(kCondWait, CALLER, condition, mutex);
}
int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                           const timespec* until) {
    return forward<int>(kCondTimedwait, CALLER, condition, mutex, until);
}
int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                           const timespec* until) {
    return forward<int>(kCondClockwait, CALLER, condition, mutex, clock, until);
}
int pthread_cond_signal(pthread_cond_t* condition) noexcept {
    return forward<int>(kCondSignal, CALLER, condition);
}
int pthread_cond_broadcast(pthread_cond_t* condition) noexcept {
    return forward<int>(kCondBroadcast, CALLER, condition);
}
int pthread_spin_lock(pthread_spinlock_t* lock) noexcept {
    return forward<int>(kSpinLock, CALLER, lock);
}
int pthread_spin_trylock(pthread_spinlock_t* lock) noexcept {
    return forward<int>(kSpinTrylock, CALLER, lock);
}
int pthread_spin_unlock(pthread_spinlock_t* lock) noexcept {
    return forward<int>(kSpinUnlock, CALLER, lock);
}
int sem_wait(sem_t* semaphore) {
    return forward<int>(kSemWait, CALLER, semaphore);
}
int sem_trywait(sem_t* semaphore) noexcept {
    return forward<int>(kSemTrywait, CALLER, semaphore);
}
int sem_timedwait(sem_t* semaphore, const timespec* until) {
    return forward<int>(kSemTimedwait, CALLER, semaphore, until);
}
int sem_clockwait(sem_t* semaphore, clockid_t clock, const timespec* until) {
    return forward<int>(kSemClockwait, CALLER, semaphore, clock, until);
}
int sem_post(sem_t* semaphore) noexcept {
    return forward<int>(kSemPost, CALLER, semaphore);
}
int pthread_join(pthread_t thread, void** result) {
    return forward<int>(kPthreadJoin, CALLER, thread, result);
}
// The new thread has its own armed flag, which starts out false, so its work isn't counted until
// it calls arm itself.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) noexcept {
    return forward<int>(kPthreadCreate, CALLER, thread, attributes, start, argument);
}

int nanosleep(const timespec* duration, timespec* remaining) {
    return forward<int>(kNanosleep, CALLER, duration, remaining);
}
int clock_nanosleep(clockid_t clock, int flags, const timespec* duration, timespec* remaining) {
    return forward<int>(kClockNanosleep, CALLER, clock, flags, duration, remaining);
}
int usleep(useconds_t microseconds) {
    return forward<int>(kUsleep, CALLER, microseconds);
}
// The result is the number of seconds left, so the return type given to forward is unsigned.
unsigned int sleep(unsigned int seconds) {
    return forward<unsigned int>(kSleep, CALLER, seconds);
}
int sched_yield() noexcept {
    return forward<int>(kSchedYield, CALLER);
}
int poll(pollfd* fds, nfds_t count, int timeout) {
    return forward<int>(kPoll, CALLER, fds, count, timeout);
}
int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
    return forward<int>(kPpoll, CALLER, fds, count, timeout, mask);
}
int select(int count, fd_set* reads, fd_set* writes, fd_set* errors, timeval* timeout) {
    return forward<int>(kSelect, CALLER, count, reads, writes, errors, timeout);
}
int pselect(int count, fd_set* reads, fd_set* writes, fd_set* errors, const timespec* timeout,
            const sigset_t* mask) {
    return forward<int>(kPselect, CALLER, count, reads, writes, errors, timeout, mask);
}

ssize_t read(int fd, void* buffer, size_t size) {
    return forward<ssize_t>(kRead, CALLER, fd, buffer, size);
}
ssize_t write(int fd, const void* buffer, size_t size) {
    return forward<ssize_t>(kWrite, CALLER, fd, buffer, size);
}
ssize_t readv(int fd, const iovec* vectors, int count) {
    return forward<ssize_t>(kReadv, CALLER, fd, vectors, count);
}
ssize_t writev(int fd, const iovec* vectors, int count) {
    return forward<ssize_t>(kWritev, CALLER, fd, vectors, count);
}
ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    return forward<ssize_t>(kPread, CALLER, fd, buffer, size, offset);
}
ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    return forward<ssize_t>(kPwrite, CALLER, fd, buffer, size, offset);
}
// With O_CREAT the caller passes a mode, which has to be handed on or the new file gets the wrong
// permissions. A plain O_RDONLY open brings none, and 0 goes on in its place.
int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    return forward<int>(kOpen, CALLER, path, flags, mode);
}
int openat(int directory, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    return forward<int>(kOpenat, CALLER, directory, path, flags, mode);
}
int close(int fd) {
    return forward<int>(kClose, CALLER, fd);
}
// What the argument means depends on the request, so it is carried as a pointer-wide value and
// handed on unread.
int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list rest;
    va_start(rest, request);
    void* argument = va_arg(rest, void*);
    va_end(rest);
    return forward<int>(kIoctl, CALLER, fd, request, argument);
}
int fcntl(int fd, int command, ...) {
    va_list rest;
    va_start(rest, command);
    void* argument = va_arg(rest, void*);
    va_end(rest);
    return forward<int>(kFcntl, CALLER, fd, command, argument);
}
// Takes the same steps as forward, counting, resolving and calling, with the full function type
// spelled out.
void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset) noexcept {
    note(kNext[kMmap].kind, kNext[kMmap].name, CALLER);
    return reinterpret_cast<void* (*)(void*, size_t, int, int, int, off_t)>(resolve(kMmap))(
        address, size, protection, flags, fd, offset);
}
int munmap(void* address, size_t size) noexcept {
    return forward<int>(kMunmap, CALLER, address, size);
}
void* mremap(void* address, size_t size, size_t newSize, int flags, ...) noexcept {
    va_list rest;
    va_start(rest, flags);
    void* newAddress = va_arg(rest, void*);
    va_end(rest);
    note(kNext[kMremap].kind, kNext[kMremap].name, CALLER);
    return reinterpret_cast<void* (*)(void*, size_t, size_t, int, void*)>(resolve(kMremap))(
        address, size, newSize, flags, newAddress);
}
int mprotect(void* address, size_t size, int protection) noexcept {
    return forward<int>(kMprotect, CALLER, address, size, protection);
}
int madvise(void* address, size_t size, int advice) noexcept {
    return forward<int>(kMadvise, CALLER, address, size, advice);
}
void* sbrk(intptr_t increment) noexcept {
    note(kNext[kSbrk].kind, kNext[kSbrk].name, CALLER);
    return reinterpret_cast<void* (*)(intptr_t)>(resolve(kSbrk))(increment);
}
// The raw entry: futex waits and wakes (std::atomic wait, the C++ runtime's guards) come
// through here and count as locks.
long syscall(long number, ...) noexcept {
    va_list rest;
    va_start(rest, number);
    // Six is the most arguments a Linux system call takes, so six are passed on whatever the
    // number needs.
    long a[6];
    for (long& argument : a)
        argument = va_arg(rest, long);
    va_end(rest);
    // The kind depends on the call number here, so the syscall row's fixed kind in kNext isn't
    // used; that row serves for the address alone.
    note(number == SYS_futex ? Kind::kLock : Kind::kSystemCall,
         number == SYS_futex ? "syscall(futex)" : "syscall", CALLER);
    return reinterpret_cast<long (*)(long, long, long, long, long, long, long)>(resolve(kSyscall))(
        number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

// Clock reads are often answered in user space through the vDSO without entering the kernel. They
// are counted here all the same, so this total can exceed what a system-call filter sees.
int clock_gettime(clockid_t clock, timespec* time) noexcept {
    return forward<int>(kClockGettime, CALLER, clock, time);
}
int gettimeofday(timeval* time, void* zone) noexcept {
    return forward<int>(kGettimeofday, CALLER, time, zone);
}
time_t time(time_t* result) noexcept {
    return forward<time_t>(kTime, CALLER, result);
}

} // extern "C"
