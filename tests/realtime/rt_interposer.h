// Counts the calls a thread makes into the C library that a real-time audio thread must not make:
// allocation, locking, sleeping, system-call wrappers and clock reads. Linked into a host ahead of
// the C library, it interposes those functions for every module of the process, a plug-in
// loaded with dlopen among them, and counts only on threads that armed it.
#pragma once

#include <cstddef>

namespace rtprobe {

enum class Kind { kAllocation, kLock, kSleep, kSystemCall, kClock, kCount };

constexpr int kNumKinds = static_cast<int>(Kind::kCount);
const char* kindName(Kind kind);

// One counted call: which function, and the address it returns to (inside its caller).
struct Hit {
    Kind kind;
    const char* function;
    const void* caller;
};

// Counting on the calling thread: armed calls are counted, others pass through untouched.
void arm();
void disarm();

// Totals since the last reset, over all threads that were armed.
unsigned long count(Kind kind);
unsigned long total();
// The first hits since the last reset (at most max of them); returns how many were copied.
size_t firstHits(Hit* out, size_t max);
void reset();

} // namespace rtprobe
