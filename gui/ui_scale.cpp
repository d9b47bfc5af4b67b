/*
 * Turns a factor, a DPI or a piece of text into one of the three scales, and design lengths into
 * screen pixels. wantedUiScale tries the environment variable through parseUiScale and
 * parseDecimal before it asks the system. xftDpiOf uses the same number parser on one line of the
 * X resources.
 */
#include "gui/ui_scale.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gui/platform_window.h"

namespace {

constexpr double kLargestOverride = 4.0;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

CUiScale CUiScale::nearest(double factor) {
    // The negated test also catches NaN, for which every ordered comparison is false.
    if (!(factor > 0.0) || !std::isfinite(factor))
        return CUiScale();
    // Halfway between two scales (1.25, 1.75) takes the larger: text a little large is easier
    // to read than text a little small.
    double steps = std::floor((factor - 1.0) * 2.0 + 0.5);
    // 1.25 gives floor(0.5 + 0.5) = 1, so 1.5x; 1.2 gives floor(0.9) = 0, so 1x. The range is
    // checked on the double because casting one too large for int is undefined.
    return CUiScale(steps < 0.0 ? 0 : (steps >= kCount ? kCount - 1 : (int)steps));
}

// Halves go upwards, also below zero: at 1.5x, 3 becomes 4.5 and then 5, while -3 becomes -4.5 and
// then -4.
int CUiScale::pixels(int designPixels) const {
    // factor() is a multiple of 0.5, so the product is exact and only halves round.
    return (int)std::floor((double)designPixels * factor() + 0.5);
}

CRect CUiScale::rect(const CRect& design) const {
    return {pixels(design.left), pixels(design.top), pixels(design.right), pixels(design.bottom)};
}

bool parseDecimal(const char* text, double& value) {
    if (!text)
        return false;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    double result = 0.0;
    int digits = 0;
    // A thirteenth digit ends this loop unread and then fails the end-of-text test, so overlong
    // numbers are refused.
    for (; *p >= '0' && *p <= '9' && digits < 12; ++p, ++digits)
        result = result * 10.0 + (*p - '0');
    if (*p == '.') {
        ++p;
        double unit = 0.1;
        for (int fraction = 0; *p >= '0' && *p <= '9' && fraction < 12; ++p, ++fraction) {
            result += (*p - '0') * unit;
            unit /= 10.0;
            ++digits;
        }
    }
    while (isBlank(*p))
        ++p;
    // digits counts both sides of the point: "5." and ".5" pass, a lone "." does not.
    if (digits == 0 || *p)
        return false;
    value = result;
    return true;
}

bool parseUiScale(const char* text, CUiScale& scale) {
    double factor = 0.0;
    if (!parseDecimal(text, factor) || !(factor > 0.0) || factor > kLargestOverride)
        return false;
    // A factor of 4 is accepted but ends at 2x, the largest scale.
    scale = CUiScale::nearest(factor);
    return true;
}

CUiScale wantedUiScale(void* parent) {
    CUiScale scale;
    if (parseUiScale(std::getenv("TAVORN_UI_SCALE"), scale))
        return scale;
    return systemUiScale(parent);
}

double xftDpiOf(const char* resources) {
    if (!resources)
        return 0.0;
    static const char kName[] = "Xft.dpi";
    for (const char* line = resources; *line;) {
        const char* end = std::strchr(line, '\n');
        std::size_t length = end ? (std::size_t)(end - line) : std::strlen(line);
        std::size_t nameLength = sizeof(kName) - 1;
        if (length > nameLength && std::strncmp(line, kName, nameLength) == 0) {
            const char* p = line + nameLength;
            while (p < line + length && isBlank(*p))
                ++p;
            // The colon must follow the name, so a longer name that merely starts with Xft.dpi is
            // passed over.
            if (p < line + length && *p == ':') {
                char number[32] = {};
                std::size_t n = (std::size_t)(line + length - (p + 1));
                // Leaves at least one zero byte at the end, which parseDecimal needs; the line
                // itself ends in a newline.
                if (n < sizeof(number)) {
                    std::memcpy(number, p + 1, n);
                    double dpi = 0.0;
                    if (parseDecimal(number, dpi))
                        return dpi;
                }
                // The first Xft.dpi line decides: if its value is unreadable, later lines are not
                // tried.
                return 0.0;
            }
        }
        if (!end)
            break;
        line = end + 1;
    }
    return 0.0;
}
