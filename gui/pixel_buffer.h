// A 32-bit picture in memory, one 0x00RRGGBB word per pixel, rows top to bottom. Bitmaps, the
// frame's back buffer and screenshots all use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/geometry.h"

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    uint32_t pixel() const { return (uint32_t)red << 16 | (uint32_t)green << 8 | blue; }
};

class CPixelBuffer {
public:
    CPixelBuffer() = default;
    CPixelBuffer(int width, int height) { resize(width, height); }

    void resize(int width, int height);
    int width() const { return w; }
    int height() const { return h; }
    bool isEmpty() const { return pixels.empty(); }
    CRect bounds() const { return {0, 0, w, h}; }

    uint32_t* row(int y) { return pixels.data() + (std::size_t)y * w; }
    const uint32_t* row(int y) const { return pixels.data() + (std::size_t)y * w; }
    uint32_t at(int x, int y) const { return row(y)[x]; }
    uint32_t* data() { return pixels.data(); }
    const uint32_t* data() const { return pixels.data(); }

    // Fills area (clipped to the buffer) with pixel.
    void fill(const CRect& area, uint32_t pixel);
    // Copies the source pixels starting at sourceTopLeft into area (clipped to both buffers).
    void copyFrom(const CPixelBuffer& source, CPoint sourceTopLeft, const CRect& area);

private:
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
};
