/*
 * Holds the text formatters to two standards: the 9-byte buffer contract and the exact text
 * expected. Both tests call the formatter through formatted, which checks the buffer and hands
 * back a string to compare. For floats the expected text comes from printf, over chosen edge
 * values, random bit patterns and a plain range; for integers it comes from a hand-written table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "plugin/number_text.h"

namespace {

// Fills a guard-filled buffer with formatter output and checks the 9-byte contract: at most 8
// characters, zero bytes up to and including text[8], nothing written beyond.
template <typename Format, typename Value> std::string formatted(Format format, Value value) {
    char text[16];
    // The fill is nonzero, so a zero found later was written by the formatter, and an intact fill
    // byte at text[9] shows it stopped in time.
    std::memset(text, 0x55, sizeof text);
    format(value, text);
    const size_t length = std::strlen(text);
    EXPECT_LE(length, 8u);
    for (size_t i = length; i <= 8; ++i) {
        EXPECT_EQ(text[i], 0) << "byte " << i;
    }
    EXPECT_EQ(static_cast<unsigned char>(text[9]), 0x55) << "wrote past the 9-byte text";
    return text;
}

// The text is cut to 8 characters after printf has rounded to six decimals, so the cut itself
// never rounds: 22050 prints as "22050.000000" and becomes "22050.00". The largest float needs 47
// characters with its sign, which fits the 64-byte buffer.
std::string printfFixed(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return std::string(buffer).substr(0, 8);
}

TEST(FormatDecimal, MatchesPrintfForEveryKindOfFloat) {
    const float specials[] = {0.0f,
                              -0.0f,
                              1.0f,
                              -1.0f,
                              22050.0f,
                              0.1f,
                              0.01f,
                              0.0000005f,
                              -0.0000005f,
                              0.0000015f,
                              0.99999994f,
                              9999999.0f,
                              99999.99f,
                              1.0e9f,
                              123456789012.0f,
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN()};
    for (float value : specials) {
        EXPECT_EQ(formatted(formatDecimal, value), printfFixed(value)) << value;
    }
    std::mt19937 random(1234);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t bits = random();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // The message gives the bits because many different NaN patterns print alike.
        ASSERT_EQ(formatted(formatDecimal, value), printfFixed(value)) << "bits " << bits;
    }
    // Values around the host's range, where the sixth decimal's rounding shows.
    std::uniform_real_distribution<float> inRange(-100.0f, 25000.0f);
    for (int i = 0; i < 20000; ++i) {
        const float value = inRange(random);
        ASSERT_EQ(formatted(formatDecimal, value), printfFixed(value)) << value;
    }
}

TEST(FormatInteger, DigitsSignZeroAndHuge) {
    // Only positive values turn into "Huge!", from nine digits up. Negative ones keep their
    // leading characters and lose the last digits.
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {12, "12"},
        {-12, "-12"},
        {32768, "32768"},
        {65536, "65536"},
        {-100, "-100"},
        {99999999, "99999999"},
        {100000000, "Huge!"},
        {INT32_MAX, "Huge!"},
        {-9999999, "-9999999"},
        {-12345678, "-1234567"}, // the sign takes one of the 8 characters
        {INT32_MIN, "-2147483"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatted(formatInteger, c.value), c.text) << c.value;
    }
}

} // namespace
