// A picture loaded from one of the module's bitmap resources, shared by reference count: each
// user calls remember() and forget(); the last forget() deletes it.
#pragma once

#include "gui/pixel_buffer.h"

class CBitmap {
public:
    // Loads resource resourceId; isLoaded() tells whether that worked. The count starts at 1.
    explicit CBitmap(int resourceId);
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    void remember() { ++references; }
    void forget();
    int getReferences() const { return references; }

    bool isLoaded() const { return !pixels.isEmpty(); }
    int getWidth() const { return pixels.width(); }
    int getHeight() const { return pixels.height(); }
    const CPixelBuffer& getPixels() const { return pixels; }

private:
    ~CBitmap() = default;

    int references = 1;
    CPixelBuffer pixels;
};

// Reads bitmap resource id into out; false when the module has no such bitmap. One definition
// per platform: the DLL's resources on Windows, the bitmaps built into the library elsewhere.
bool loadBitmapResource(int id, CPixelBuffer& out);
