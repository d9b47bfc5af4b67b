// Reads a Windows bitmap (a .bmp file, or the bare DIB a resource section holds) of 8 bits per
// pixel with a colour table, or of 24 or 32 bits per pixel, into a pixel buffer.
#pragma once

#include <cstddef>

#include "gui/pixel_buffer.h"

// False, leaving out untouched, when the data is not such a bitmap or is cut short.
bool decodeBmp(const unsigned char* data, std::size_t size, CPixelBuffer& out);
