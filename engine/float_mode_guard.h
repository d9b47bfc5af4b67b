// Puts the floating-point unit into the plug-in's own mode for the life of the object and restores
// the caller's mode afterwards: all exceptions masked and round to nearest, whatever the host set
// (some hosts unmask exceptions or round toward zero). Rendering also flushes denormals to zero on
// output and reads them as zero on input (they are inaudible and very slow); every other call
// keeps them, as the default mode does. On 32-bit x86 the x87 unit, which the C library's math
// functions and float return values use, gets the same treatment.
#pragma once

#include <cstdint>

#include <xmmintrin.h>

class CFloatModeGuard {
public:
    enum class Denormals { kFlushed, kKept };

    static constexpr unsigned kExceptionMasks = 0x1F80;
    static constexpr unsigned kRoundingBits = 0x6000; // 00 = round to nearest
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

    explicit CFloatModeGuard(Denormals denormals = Denormals::kFlushed) : saved(_mm_getcsr()) {
        const unsigned flush =
            denormals == Denormals::kFlushed ? kFlushToZero | kDenormalsAreZero : 0u;
        _mm_setcsr((saved & ~(kRoundingBits | kFlushToZero | kDenormalsAreZero)) | kExceptionMasks |
                   flush);
#if defined(__i386__)
        __asm__ __volatile__("fnstcw %0" : "=m"(savedX87));
        const uint16_t own = kX87Mode;
        __asm__ __volatile__("fldcw %0" : : "m"(own));
#endif
    }
    ~CFloatModeGuard() {
#if defined(__i386__)
        // A flag raised here under our masks would trap at the caller's next x87 instruction
        // once its masks are back, so such flags are cleared first.
        uint16_t status = 0;
        __asm__ __volatile__("fnstsw %0" : "=m"(status));
        if ((status & ~savedX87 & kX87ExceptionBits) != 0)
            __asm__ __volatile__("fnclex");
        __asm__ __volatile__("fldcw %0" : : "m"(savedX87));
#endif
        _mm_setcsr(saved);
    }
    CFloatModeGuard(const CFloatModeGuard&) = delete;
    CFloatModeGuard& operator=(const CFloatModeGuard&) = delete;

private:
#if defined(__i386__)
    // All six exceptions masked, 64-bit precision, round to nearest: the state the C runtime's
    // start-up (fninit) gives a program.
    static constexpr uint16_t kX87Mode = 0x037F;
    static constexpr uint16_t kX87ExceptionBits = 0x003F;
    uint16_t savedX87 = 0;
#endif
    unsigned saved;
};
