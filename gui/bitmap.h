// A picture from one of the module's bitmap resources, decoded once for the whole process and
// shared by every editor in it: shared() hands out the bitmap with a reference for the caller
// and decodes it only when no one holds it yet; remember() and forget() take and give back
// further references, and the last forget() frees the pixels. One lock guards the counts and
// the table of shared bitmaps, so editors on different threads may take and drop them.
#pragma once

#include "gui/pixel_buffer.h"

class CBitmap {
public:
    // Bitmap resource resourceId with one reference for the caller; isLoaded() tells whether
    // the module has it.
    static CBitmap* shared(int resourceId);
    // How many bitmaps the process holds decoded now.
    static int decodedCount();

    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    void remember();
    void forget();
    int getReferences() const;

    int getResourceId() const { return resourceId; }
    bool isLoaded() const { return !pixels.isEmpty(); }
    int getWidth() const { return pixels.width(); }
    int getHeight() const { return pixels.height(); }
    const CPixelBuffer& getPixels() const { return pixels; }

private:
    explicit CBitmap(int resourceId);
    ~CBitmap() = default;

    const int resourceId;
    int references = 1;
    CPixelBuffer pixels;
};

// Reads bitmap resource id into out; false when the module has no such bitmap. One definition
// per platform: the DLL's resources on Windows, the bitmaps built into the library elsewhere.
bool loadBitmapResource(int id, CPixelBuffer& out);
