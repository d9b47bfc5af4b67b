#include "gui/bitmap.h"

CBitmap::CBitmap(int resourceId) {
    loadBitmapResource(resourceId, pixels);
}

void CBitmap::forget() {
    if (--references == 0)
        delete this;
}
