// Pictures as binary PPM (P6) files, for comparing screenshots with the offscreen picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool writePpm(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
bool readPpm(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels);
