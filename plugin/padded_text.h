// Texts handed to hosts, copied with at most maxChars characters.
#pragma once

// The rest of the field zero bytes and a terminating zero at position maxChars, so exactly
// maxChars + 1 bytes are written (parameter texts and program names are read that way).
inline void copyPaddedText(char* dest, const char* src, int maxChars) {
    int i = 0;
    for (; i < maxChars && src[i] != 0; ++i) {
        dest[i] = src[i];
    }
    for (; i <= maxChars; ++i) {
        dest[i] = 0;
    }
}

// The text and its terminating zero only: hosts hand buffers for the plug-in's own name, vendor
// and product that may be no larger than the limit, so nothing after the terminator is touched.
inline void copyTerminatedText(char* dest, const char* src, int maxChars) {
    int i = 0;
    for (; i < maxChars && src[i] != 0; ++i) {
        dest[i] = src[i];
    }
    dest[i] = 0;
}
