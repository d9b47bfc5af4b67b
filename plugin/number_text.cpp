#include "plugin/number_text.h"

#include <cmath>

#include "plugin/padded_text.h"

namespace {

// Appends the decimal digits of n to out at pos; returns the new position.
int appendDigits(uint64_t n, char* out, int pos) {
    char reversed[20];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) {
        out[pos++] = reversed[--count];
    }
    return pos;
}

// Appends the exact integer digits of a float of 2^24 or more: its mantissa doubled once per
// binary exponent step in a decimal digit array (a float is below 2^128, under 40 digits).
int appendLargeInteger(float magnitude, char* out, int pos) {
    int exponent = 0;
    const float fraction = std::frexp(magnitude, &exponent);
    uint32_t mantissa = static_cast<uint32_t>(std::ldexp(fraction, 24));
    exponent -= 24;

    constexpr int kMaxDigits = 40;
    uint8_t digits[kMaxDigits] = {}; // least significant first
    int used = 0;
    while (mantissa != 0) {
        digits[used++] = static_cast<uint8_t>(mantissa % 10);
        mantissa /= 10;
    }
    for (int e = 0; e < exponent; ++e) {
        int carry = 0;
        for (int i = 0; i < used; ++i) {
            const int d = digits[i] * 2 + carry;
            digits[i] = static_cast<uint8_t>(d % 10);
            carry = d / 10;
        }
        if (carry != 0 && used < kMaxDigits) {
            digits[used++] = static_cast<uint8_t>(carry);
        }
    }
    while (used > 0) {
        out[pos++] = static_cast<char>('0' + digits[--used]);
    }
    return pos;
}

int appendText(const char* text, char* out, int pos) {
    while (*text != 0) {
        out[pos++] = *text++;
    }
    return pos;
}

} // namespace

void formatDecimal(float value, char* text) {
    char buffer[64];
    int pos = 0;
    if (std::signbit(value)) {
        buffer[pos++] = '-';
    }
    const float magnitude = std::fabs(value);
    if (std::isnan(value)) {
        pos = appendText("nan", buffer, pos);
    } else if (std::isinf(value)) {
        pos = appendText("inf", buffer, pos);
    } else if (magnitude < 1.0e9f) {
        // A float times 10^6 needs at most 38 significant bits, so this product is exact, and
        // below 10^15 it stays an exact integer after rounding half to even, as printf rounds.
        const double scaled = static_cast<double>(magnitude) * 1.0e6;
        double rounded = std::floor(scaled);
        const double rest = scaled - rounded;
        if (rest > 0.5 || (rest == 0.5 && std::fmod(rounded, 2.0) != 0.0)) {
            rounded += 1.0;
        }
        const auto micros = static_cast<uint64_t>(rounded);
        pos = appendDigits(micros / 1000000, buffer, pos);
        buffer[pos++] = '.';
        const uint64_t fraction = micros % 1000000;
        for (uint64_t div = 100000; div != 0; div /= 10) {
            buffer[pos++] = static_cast<char>('0' + fraction / div % 10);
        }
    } else {
        // From 10^9 on every float is a whole number.
        pos = appendLargeInteger(magnitude, buffer, pos);
        pos = appendText(".000000", buffer, pos);
    }
    buffer[pos] = 0;
    copyPaddedText(text, buffer, kParamTextChars);
}

void formatInteger(int32_t value, char* text) {
    char buffer[24];
    int pos = 0;
    if (value >= 100000000) {
        pos = appendText("Huge!", buffer, pos);
    } else {
        int64_t wide = value;
        if (wide < 0) {
            buffer[pos++] = '-';
            wide = -wide;
        }
        pos = appendDigits(static_cast<uint64_t>(wide), buffer, pos);
    }
    buffer[pos] = 0;
    copyPaddedText(text, buffer, kParamTextChars);
}
