#include "resources/embedded_bitmaps.h"

extern const unsigned char kBackgroundBmp[];
extern const std::size_t kBackgroundBmpSize;
extern const unsigned char kKnobBmp[];
extern const std::size_t kKnobBmpSize;
extern const unsigned char kSwitchBmp[];
extern const std::size_t kSwitchBmpSize;

const unsigned char* embeddedBitmap(int id, std::size_t* size) {
    switch (id) {
    case 128:
        *size = kBackgroundBmpSize;
        return kBackgroundBmp;
    case 129:
        *size = kKnobBmpSize;
        return kKnobBmp;
    case 130:
        *size = kSwitchBmpSize;
        return kSwitchBmp;
    default:
        *size = 0;
        return nullptr;
    }
}
