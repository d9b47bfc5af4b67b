/*
 * Reads the headers, rejects what it cannot decode, and only then resizes out and fills it from
 * the top row down with pixels of the form 0x00RRGGBB. A bare DIB has no stored pixel offset, so
 * its pixels are taken to follow the colour table.
 */
#include "gui/bmp_decoder.h"

#include <cstdint>

namespace {

uint32_t read16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}
uint32_t read32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

} // namespace

bool decodeBmp(const unsigned char* data, std::size_t size, CPixelBuffer& out) {
    if (!data)
        return false;
    std::size_t dib = 0;
    std::size_t pixelOffset = 0;
    bool hasFileHeader = size >= 2 && data[0] == 'B' && data[1] == 'M';
    if (hasFileHeader) {
        if (size < kFileHeaderSize + kInfoHeaderSize)
            return false;
        dib = kFileHeaderSize;
        pixelOffset = read32(data + 10);
    } else if (size < kInfoHeaderSize) {
        return false;
    }
    const unsigned char* info = data + dib;
    uint32_t headerSize = read32(info);
    int32_t width = (int32_t)read32(info + 4);
    int32_t height = (int32_t)read32(info + 8);
    uint32_t bitsPerPixel = read16(info + 14);
    uint32_t compression = read32(info + 16);
    uint32_t coloursUsed = read32(info + 32);
    // The lower limit on height also keeps the negation below from overflowing.
    if (headerSize < kInfoHeaderSize || compression != 0 || width <= 0 || height == 0 ||
        width > 32768 || height > 32768 || height < -32768)
        return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    bool bottomUp = height > 0;
    int rows = bottomUp ? height : -height;

    std::size_t tableOffset = dib + headerSize;
    // A colour count of 0 means the full 256 entries.
    std::size_t tableEntries = bitsPerPixel == 8 ? (coloursUsed ? coloursUsed : 256) : 0;
    if (tableEntries > 256 || tableOffset + tableEntries * 4 > size)
        return false;
    if (!hasFileHeader)
        pixelOffset = tableOffset + tableEntries * 4;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 * 4 = 12 bytes.
    std::size_t stride = ((std::size_t)width * bitsPerPixel + 31) / 32 * 4;
    // Dividing the remaining bytes by the stride avoids a product of stride and rows that could
    // overflow.
    if (pixelOffset > size || (size - pixelOffset) / stride < (std::size_t)rows)
        return false;

    // Zeroed, so an index beyond a short table gives black.
    uint32_t table[256] = {};
    for (std::size_t i = 0; i < tableEntries; ++i) {
        const unsigned char* e = data + tableOffset + i * 4; // blue, green, red, reserved
        table[i] = (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
    }

    out.resize(width, rows);
    for (int y = 0; y < rows; ++y) {
        // A positive height means the last row is stored first.
        const unsigned char* src = data + pixelOffset + stride * (bottomUp ? rows - 1 - y : y);
        uint32_t* dst = out.row(y);
        for (int x = 0; x < width; ++x) {
            if (bitsPerPixel == 8) {
                dst[x] = table[src[x]];
            } else {
                const unsigned char* p = src + x * (bitsPerPixel / 8);
                dst[x] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
            }
        }
    }
    return true;
}
