// Text pieces of the Turtle files: port symbols, numbers that read back as the same float,
// escaped strings, base64 and the units of the parameter labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The port symbol of a parameter: its name in lower case, each run of other characters one
// underscore ("L1 Trig." -> "l1_trig").
std::string portSymbol(int32_t index);

// The shortest decimal text that reads back as exactly value, always with a decimal point.
std::string turtleNumber(float value);

// A string for between double quotes: backslash and quote escaped.
std::string turtleString(const std::string& text);

std::string base64Text(const void* data, size_t size);

// The LV2 unit of a parameter label ("sec" -> "s"), or nullptr for a label without one.
const char* unitFromLabel(const char* label);

std::string presetUri(int number);
