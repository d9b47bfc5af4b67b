// Puts the SSE unit into the render loop's mode for the life of the object and restores the
// caller's mode afterwards: denormals flushed to zero on output and read as zero on input (they
// are inaudible and very slow), round to nearest, all floating-point exceptions masked.
#pragma once

#include <xmmintrin.h>

class CFloatModeGuard {
public:
    static constexpr unsigned kExceptionMasks = 0x1F80;
    static constexpr unsigned kRoundingBits = 0x6000; // 00 = round to nearest
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

    CFloatModeGuard() : saved(_mm_getcsr()) {
        _mm_setcsr((saved & ~kRoundingBits) | kExceptionMasks | kFlushToZero | kDenormalsAreZero);
    }
    ~CFloatModeGuard() { _mm_setcsr(saved); }
    CFloatModeGuard(const CFloatModeGuard&) = delete;
    CFloatModeGuard& operator=(const CFloatModeGuard&) = delete;

private:
    unsigned saved;
};
