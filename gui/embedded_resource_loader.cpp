// Bitmap resources for platforms without resource sections: the .bmp files built into the
// library (see resources/CMakeLists.txt).
#include "gui/bitmap.h"
#include "gui/bmp_decoder.h"
#include "resources/embedded_bitmaps.h"

bool loadBitmapResource(int id, CPixelBuffer& out) {
    std::size_t size = 0;
    const unsigned char* data = embeddedBitmap(id, &size);
    return data && decodeBmp(data, size, out);
}
