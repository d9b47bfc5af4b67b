/*
 * Turns parameter names, floats, strings and raw bytes into the text pieces that the bundle's
 * Turtle files are put together from. The functions keep no state between calls, so the same input
 * gives the same text wherever a symbol or URI is repeated.
 */
#include "lv2/turtle_text.h"

#include <charconv>
#include <cstring>

#include "lv2/lv2_identity.h"
#include "plugin/parameter_table.h"

std::string portSymbol(int32_t index) {
    std::string symbol;
    bool gap = false;
    for (const char* c = kParameterTable[index].name; *c != 0; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        const bool digit = *c >= '0' && *c <= '9';
        if (!letter && !digit) {
            gap = true;
            continue;
        }
        // The underscore waits for the next letter or digit, so other characters at the start or
        // end of a name leave none.
        if (gap && !symbol.empty())
            symbol += '_';
        gap = false;
        // Setting bit 0x20 lowers an ASCII capital and leaves a small letter as it is.
        symbol += letter ? static_cast<char>(*c | 0x20) : *c;
    }
    return symbol;
}

std::string turtleNumber(float value) {
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    std::string number(text, end.ptr);
    // to_chars writes 440 as "440" and 1e20 as "1e+20"; the point goes at the end or before the
    // exponent, giving "440.0" and "1.0e+20".
    if (number.find('.') == std::string::npos) {
        const size_t exponent = number.find('e');
        number.insert(exponent == std::string::npos ? number.size() : exponent, ".0");
    }
    return number;
}

std::string turtleString(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string base64Text(const void* data, size_t size) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    for (size_t at = 0; at < size; at += 3) {
        const size_t count = size - at < 3 ? size - at : 3;
        uint32_t group = 0;
        // Bytes past the end count as zero. With two bytes left, three digits and one '=' come out
        // below; with one left, two digits and two '='.
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? bytes[at + k] : 0);
        for (size_t k = 0; k < 4; ++k)
            text += k <= count ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

const char* unitFromLabel(const char* label) {
    static const struct {
        const char* label;
        const char* unit;
    } kUnits[] = {{"sec", "s"},      {"Hz", "hz"}, {"ms", "ms"}, {"Notes", "semitone12TET"},
                  {"Cents", "cent"}, {"%", "pc"}};
    for (const auto& row : kUnits)
        if (std::strcmp(row.label, label) == 0)
            return row.unit;
    return nullptr;
}

std::string presetUri(int number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "#preset%03d", number);
    return std::string(kLv2PluginUri) + suffix;
}
