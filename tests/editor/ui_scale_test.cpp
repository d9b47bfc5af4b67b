// The editor's scale: the nearest of 1x, 1.5x and 2x to a factor or DPI, the TAVORN_UI_SCALE
// text, Xft.dpi in X resources, and design pixels on each scale.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui/ui_scale.h"

// Checks with tables how a factor, a DPI, an override text or an X resource string turns into one
// of three scale steps, and how design pixels are rounded on each. Factors halfway between two
// scales go to the larger one: 1.25 gives step 1 and 1.75 gives step 2. DPI values are divided by
// 96 first, so 120 and 168 are the same two borders. Zero, negative, NaN and infinite factors fall
// back to 1x.
TEST(UiScale, NearestOfTheThreeScalesToAFactorOrDpi) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double factor;
        int step;
    } factors[] = {{1.0, 0}, {1.24, 0}, {1.25, 1}, {1.5, 1},  {1.74, 1}, {1.75, 2}, {2.0, 2},
                   {3.0, 2}, {0.5, 0},  {0.0, 0},  {-2.0, 0}, {nan, 0},  {inf, 0}};
    for (const Case& c : factors)
        EXPECT_EQ(CUiScale::nearest(c.factor).step(), c.step) << c.factor;
    struct Dpi {
        double dpi;
        int step;
    } dpis[] = {{96, 0}, {72, 0}, {110, 0}, {120, 1}, {144, 1}, {168, 2}, {192, 2}, {288, 2}};
    for (const Dpi& d : dpis)
        EXPECT_EQ(CUiScale::fromDpi(d.dpi).step(), d.step) << d.dpi;
}

TEST(UiScale, OverrideTextTakesNumbersAndIgnoresNonsense) {
    struct Case {
        const char* text;
        // Digits with at most one dot are taken, with white space around them allowed; signs,
        // exponents and units are not. 4 is still accepted and 4.5 is not.
        int step; // -1: ignored
    } cases[] = {
        {"1", 0},      {"1.5", 1},    {"2", 2},
        {" 2.0\n", 2}, {"1.4", 1},    {"0.75", 0},
        {"4", 2},      {".5", 0},     {nullptr, -1},
        {"", -1},      {" ", -1},     {"abc", -1},
        {"2x", -1},    {"-1", -1},    {"+2", -1},
        {"0", -1},     {"0.0", -1},   {"4.5", -1},
        {"nan", -1},   {"inf", -1},   {"1e0", -1},
        {"1,5", -1},   {"1.5.2", -1}, {".", -1},
        {"150%", -1},  {"2 2", -1},   {"99999999999999999999", -1},
    };
    for (const Case& c : cases) {
        // Starts at 1.5x so that a refused text can be seen to leave the scale as it was.
        CUiScale scale = CUiScale::fromStep(1);
        bool taken = parseUiScale(c.text, scale);
        EXPECT_EQ(taken, c.step >= 0) << (c.text ? c.text : "null");
        EXPECT_EQ(scale.step(), taken ? c.step : 1) << (c.text ? c.text : "null");
    }
}

TEST(UiScale, XftDpiFromTheResourcesXrdbWrites) {
    struct Case {
        const char* resources;
        // 0 means no usable entry. The name must match in full and in case, so Xft.dpiScale and
        // xft.dpi do not count, though a space before the colon does no harm.
        double dpi;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 120.5", 120.5},
        {"Xft.dpi :\t96\n", 96},
        {"Xft.dpiScale:\t2\n", 0},
        {"xft.dpi:\t192\n", 0},
        {"Xft.dpi:\tlarge\n", 0},
        {"Xft.dpi:\n", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xftDpiOf(c.resources), c.dpi) << (c.resources ? c.resources : "null");
}

TEST(UiScale, DesignPixelsRoundToTheNearestAndTouchingRectanglesStayTouching) {
    CUiScale x1 = CUiScale::fromStep(0), x15 = CUiScale::fromStep(1), x2 = CUiScale::fromStep(2);
    EXPECT_EQ(x1.pixels(868), 868);
    EXPECT_EQ(x15.pixels(868), 1302);
    EXPECT_EQ(x2.pixels(444), 888);
    // Halves go up, towards positive infinity, for negative numbers too.
    EXPECT_EQ(x15.pixels(503), 755); // 754.5
    EXPECT_EQ(x15.pixels(-3), -4);   // -4.5 rounds up to -4
    // The two share the edge at 56, which must land on one pixel column at every scale, 84 at
    // 1.5x, or a gap or an overlap would appear.
    CRect left{8, 150, 56, 198}, right{56, 150, 104, 198};
    for (CUiScale s : {x1, x15, x2})
        EXPECT_EQ(s.rect(left).right, s.rect(right).left) << s.factor();
    // The edges become 393, 135, 459 and 156, which gives 66 x 21.
    CRect label = x15.rect({262, 90, 306, 104});
    EXPECT_EQ(label.left, 393);
    EXPECT_EQ(label.width(), 66);
    EXPECT_EQ(label.height(), 21);
}
