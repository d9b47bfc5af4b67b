/*
 * Sizes, fills and copies pixel blocks; fill and copyFrom clip their rectangle first, then work
 * row by row.
 */
#include "gui/pixel_buffer.h"

#include <algorithm>

void CPixelBuffer::resize(int width, int height) {
    w = width > 0 ? width : 0;
    h = height > 0 ? height : 0;
    // Clears old pixels too, and may move the storage: pointers taken earlier from row or data no
    // longer hold.
    pixels.assign((size_t)w * h, 0);
}

void CPixelBuffer::fill(const CRect& area, uint32_t pixel) {
    CRect r = area.intersect(bounds());
    for (int y = r.top; y < r.bottom; ++y)
        std::fill(row(y) + r.left, row(y) + r.right, pixel);
}

void CPixelBuffer::copyFrom(const CPixelBuffer& source, CPoint sourceTopLeft, const CRect& area) {
    // Clip the destination to this buffer and to what the source holds.
    CRect sourceArea =
        source.bounds().offset(area.left - sourceTopLeft.x, area.top - sourceTopLeft.y);
    CRect r = area.intersect(bounds()).intersect(sourceArea);
    for (int y = r.top; y < r.bottom; ++y) {
        // Skips what clipping cut off: area.left -5, r.left 0 and sourceTopLeft.x 0 start at
        // source column 5.
        const uint32_t* from =
            source.row(y - area.top + sourceTopLeft.y) + (r.left - area.left + sourceTopLeft.x);
        std::copy(from, from + r.width(), row(y) + r.left);
    }
}
