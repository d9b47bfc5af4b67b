// The 23-bit noise shift register shared by the oscillator and the LFO, after the SID chip's.
#pragma once

#include <cstdint>

namespace noise_register {

constexpr uint32_t kSeed = 0x7FFFF8;

// One clock: shift left within 23 bits, bit 0 = old bit 22 XOR old bit 17.
inline uint32_t clock(uint32_t r) {
    return ((r << 1) & 0x7FFFFF) | (((r >> 22) ^ (r >> 17)) & 1);
}

// Bits 22, 20, 16, 13, 11, 7, 4, 2 as one byte, bit 22 the most significant.
inline uint32_t outputByte(uint32_t r) {
    return ((r >> 15) & 0x80) | ((r >> 14) & 0x40) | ((r >> 11) & 0x20) | ((r >> 9) & 0x10) |
           ((r >> 8) & 0x08) | ((r >> 5) & 0x04) | ((r >> 3) & 0x02) | ((r >> 2) & 0x01);
}

} // namespace noise_register
