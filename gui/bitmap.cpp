/*
 * Keeps a process-wide table of bitmap pointers, searched by resource id, in which a bitmap stays
 * from the shared() call that creates it until its count reaches 0.
 */
#include "gui/bitmap.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The bitmaps someone holds. Decoding happens under the lock too, so that two editors opening
// at once decode a picture once.
std::mutex sharedLock;
std::vector<CBitmap*> sharedBitmaps;

} // namespace

CBitmap::CBitmap(int resourceId) : resourceId(resourceId) {
    loadBitmapResource(resourceId, pixels);
}

CBitmap* CBitmap::shared(int resourceId) {
    std::lock_guard<std::mutex> lock(sharedLock);
    for (CBitmap* bitmap : sharedBitmaps) {
        if (bitmap->resourceId == resourceId) {
            ++bitmap->references;
            return bitmap;
        }
    }
    // The count starts at 1, the caller's reference. A bitmap whose resource did not load is
    // entered too.
    CBitmap* bitmap = new CBitmap(resourceId);
    sharedBitmaps.push_back(bitmap);
    return bitmap;
}

int CBitmap::decodedCount() {
    std::lock_guard<std::mutex> lock(sharedLock);
    return (int)sharedBitmaps.size();
}

void CBitmap::remember() {
    std::lock_guard<std::mutex> lock(sharedLock);
    ++references;
}

void CBitmap::forget() {
    std::lock_guard<std::mutex> lock(sharedLock);
    if (--references > 0)
        return;
    // Removed and deleted under the same lock, so shared() cannot hand out a pointer to a freed
    // bitmap.
    sharedBitmaps.erase(std::find(sharedBitmaps.begin(), sharedBitmaps.end(), this));
    delete this;
}

int CBitmap::getReferences() const {
    std::lock_guard<std::mutex> lock(sharedLock);
    return references;
}
