#include "gui/bitmap.h"

CBitmap::CBitmap(int resourceId) : resourceId(resourceId) {
    loadBitmapResource(resourceId, pixels);
}

void CBitmap::forget() {
    if (--references == 0)
        delete this;
}
