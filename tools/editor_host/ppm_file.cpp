/*
 * Converts between 0xRRGGBB pixels, stored row by row, and binary PPM files with one byte per
 * channel. For example, 0x102030 becomes the bytes 10 20 30 in hex, and reading them back gives
 * the same number.
 */
#include "tools/editor_host/ppm_file.h"

#include <cstdio>

bool writePpm(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    if ((long)pixels.size() < (long)width * height)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row((size_t)width * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[(size_t)y * width + x];
            row[x * 3] = (unsigned char)(p >> 16);
            row[x * 3 + 1] = (unsigned char)(p >> 8);
            row[x * 3 + 2] = (unsigned char)p;
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    // Output is buffered, so a full disk may show only when fclose flushes it.
    return std::fclose(file) == 0;
}

bool readPpm(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    int maxValue = 0;
    // The fgetc takes exactly one whitespace byte after 255. A trailing space in the format would
    // also swallow leading pixel bytes that happen to look like whitespace. The size limits cap
    // the buffer at 16384 * 16384 * 3 bytes.
    bool ok = std::fscanf(file, "P6 %d %d %d", &width, &height, &maxValue) == 3 &&
              maxValue == 255 && width > 0 && height > 0 && width <= 16384 && height <= 16384 &&
              std::fgetc(file) != EOF;
    if (ok) {
        pixels.assign((size_t)width * height, 0);
        std::vector<unsigned char> rgb((size_t)width * height * 3);
        ok = std::fread(rgb.data(), 1, rgb.size(), file) == rgb.size();
        for (size_t i = 0; ok && i < pixels.size(); ++i)
            pixels[i] = (uint32_t)rgb[i * 3] << 16 | (uint32_t)rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
    }
    std::fclose(file);
    return ok;
}
