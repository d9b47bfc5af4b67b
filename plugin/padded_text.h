// Texts handed to hosts: at most maxChars characters, the rest of the field zero bytes, and a
// terminating zero at position maxChars, so exactly maxChars + 1 bytes are written.
#pragma once

inline void copyPaddedText(char* dest, const char* src, int maxChars) {
    int i = 0;
    for (; i < maxChars && src[i] != 0; ++i) {
        dest[i] = src[i];
    }
    for (; i <= maxChars; ++i) {
        dest[i] = 0;
    }
}
