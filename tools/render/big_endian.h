// Big-endian integers in byte buffers, the byte order of MIDI files and VST preset files.
#pragma once

#include <cstdint>
#include <vector>

inline uint32_t readBigEndian32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

inline uint16_t readBigEndian16(const uint8_t* p) {
    return (uint16_t)(p[0] << 8 | p[1]);
}

inline void writeBigEndian32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(value >> (24 - 8 * i));
}

inline void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    out.resize(out.size() + 4);
    writeBigEndian32(out.data() + out.size() - 4, value);
}

inline void appendBigEndian16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back((uint8_t)(value >> 8));
    out.push_back((uint8_t)value);
}
