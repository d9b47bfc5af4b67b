/*
 * Finds the bytes of a built-in .bmp file by searching a fixed table that pairs each resource id
 * with its generated array and length, so a further bitmap needs an id, its extern declarations
 * and a row in the table.
 */
#include "resources/embedded_bitmaps.h"

#include "resources/bitmap_ids.h"

// The arrays resources/CMakeLists.txt makes of the .bmp files, named by resource id.
extern const unsigned char kBitmap128[], kBitmap129[], kBitmap130[];
extern const unsigned char kBitmap228[], kBitmap229[], kBitmap230[];
extern const unsigned char kBitmap328[], kBitmap329[], kBitmap330[];
extern const std::size_t kBitmap128Size, kBitmap129Size, kBitmap130Size;
extern const std::size_t kBitmap228Size, kBitmap229Size, kBitmap230Size;
extern const std::size_t kBitmap328Size, kBitmap329Size, kBitmap330Size;

namespace {

struct EmbeddedBitmap {
    int id;
    const unsigned char* data;
    // Held by address because the length is only declared here; an address is a link-time
    // constant, so the table is ready without start-up code.
    const std::size_t* size;
};

const EmbeddedBitmap kEmbeddedBitmaps[] = {
    {TAVORN_BACKGROUND_BITMAP, kBitmap128, &kBitmap128Size},
    {TAVORN_KNOB_BITMAP, kBitmap129, &kBitmap129Size},
    {TAVORN_SWITCH_BITMAP, kBitmap130, &kBitmap130Size},
    {TAVORN_BACKGROUND_BITMAP_150, kBitmap228, &kBitmap228Size},
    {TAVORN_KNOB_BITMAP_150, kBitmap229, &kBitmap229Size},
    {TAVORN_SWITCH_BITMAP_150, kBitmap230, &kBitmap230Size},
    {TAVORN_BACKGROUND_BITMAP_200, kBitmap328, &kBitmap328Size},
    {TAVORN_KNOB_BITMAP_200, kBitmap329, &kBitmap329Size},
    {TAVORN_SWITCH_BITMAP_200, kBitmap330, &kBitmap330Size},
};

} // namespace

// size must not be null, as it is written on both paths, with 0 for an unknown id.
const unsigned char* embeddedBitmap(int id, std::size_t* size) {
    for (const EmbeddedBitmap& bitmap : kEmbeddedBitmaps) {
        if (bitmap.id == id) {
            *size = *bitmap.size;
            return bitmap.data;
        }
    }
    *size = 0;
    return nullptr;
}
