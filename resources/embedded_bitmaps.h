// The editor's bitmap files built into the library, for platforms without resource sections.
#pragma once

#include <cstddef>

// The bytes of bitmap resource id (a whole .bmp file), or null when there is none.
const unsigned char* embeddedBitmap(int id, std::size_t* size);
