// Number texts for parameter displays, the same on every target and in every locale.
#pragma once

#include <cstdint>

// Longest parameter text (the VST 2.4 limit), not counting the terminator.
constexpr int kParamTextChars = 8;

// Writes the first 8 characters of what printf's "%f" gives for value (six decimals, '.' as
// the point, "inf" and "nan" for the specials), zero-padded, terminator at text[8].
void formatDecimal(float value, char* text);

// Writes value in decimal digits with a leading '-' when negative, "0" for zero, and "Huge!"
// from 100000000 up; at most 8 characters, zero-padded, terminator at text[8].
void formatInteger(int32_t value, char* text);
