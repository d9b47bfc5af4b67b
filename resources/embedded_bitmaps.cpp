#include "resources/embedded_bitmaps.h"

#include "resources/bitmap_ids.h"

extern const unsigned char kBackgroundBmp[];
extern const std::size_t kBackgroundBmpSize;
extern const unsigned char kKnobBmp[];
extern const std::size_t kKnobBmpSize;
extern const unsigned char kSwitchBmp[];
extern const std::size_t kSwitchBmpSize;

const unsigned char* embeddedBitmap(int id, std::size_t* size) {
    switch (id) {
    case kBackgroundBitmapId:
        *size = kBackgroundBmpSize;
        return kBackgroundBmp;
    case kKnobBitmapId:
        *size = kKnobBmpSize;
        return kKnobBmp;
    case kSwitchBitmapId:
        *size = kSwitchBmpSize;
        return kSwitchBmp;
    default:
        *size = 0;
        return nullptr;
    }
}
