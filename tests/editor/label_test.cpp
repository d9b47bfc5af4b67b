// The value label: what setText keeps, and how the text lands in the picture.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/label.h"
#include "gui/draw_context.h"
#include "gui/glyph_text_painter.h"

namespace {

// Draws a value label into a small buffer filled with a known colour and reads the pixels back.
// The first test checks the text that setText keeps and the redraw mark it leaves; the others go
// through LabelPicture, which draws a fresh label on each call and finds the columns its text
// lights up. From these they check the black box, the centring, the clipping at both edges and the
// width of an ampersand.
constexpr uint32_t kUnder = 0x123410; // what lies under the label before it draws

// The context is built from the buffer and the painter, so those two must stay declared before it.
// The rectangle leaves a margin on all sides in which stray drawing shows.
struct LabelPicture {
    CPixelBuffer buffer{60, 30};
    CGlyphTextPainter painter;
    CDrawContext context{buffer, painter};
    CRect rect{8, 8, 52, 22}; // 44 x 14, as under a knob

    void draw(const char* text) {
        buffer.fill(buffer.bounds(), kUnder);
        CLabel label(rect);
        label.setText(text);
        label.draw(&context);
    }
    // The fill ends in 0x10 and the box is 0, so both count as unlit, as do faint glyph edges up
    // to 0x40.
    bool lit(int x, int y) const {
        return (buffer.at(x, y) & 0xff) > 0x40 && buffer.at(x, y) != kUnder;
    }
    // Columns of the label holding some text.
    void litColumns(int& first, int& last) const {
        // Both stay -1 when nothing is lit. Columns are visited from left to right, so the first
        // hit fixes first and later ones move last.
        first = -1;
        last = -1;
        for (int x = 0; x < buffer.width(); ++x)
            for (int y = 0; y < buffer.height(); ++y)
                if (lit(x, y)) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
    }
};

} // namespace

TEST(Label, KeepsAtMostSevenCharactersAndShowsDashesForAnEmptyText) {
    struct Case {
        const char* in;
        const char* kept;
    } cases[] = {
        {nullptr, ""},           {"", "---"},
        {"Saw", "Saw"},          {"1234567", "1234567"},
        {"12345678", "1234567"}, {"22050.000", "22050.0"},
        {"A&B", "A&B"},
    };
    CLabel label({0, 0, 44, 14});
    EXPECT_STREQ(label.getText(), "");
    EXPECT_TRUE(label.isDirty());
    for (const Case& c : cases) {
        // Clears the redraw mark, so that the mark found below must come from setText.
        label.markDrawn();
        label.setText(c.in);
        EXPECT_STREQ(label.getText(), c.kept) << (c.in ? c.in : "null");
        EXPECT_TRUE(label.isDirty()) << "marked for redrawing";
    }
    label.markDrawn();
    // Relies on "A&B" being the last row of the table.
    label.setText("A&B"); // the same text again is still redrawn
    EXPECT_TRUE(label.isDirty());
}

TEST(Label, NewLabelIsAnEmptyBlackBoxLeavingItsTopRowAndLeftColumn) {
    LabelPicture p;
    p.draw(nullptr);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            // Both comparisons with left and top are strict, so the black part is x 9 to 51 and y
            // 9 to 21, which is 43 x 13 pixels of the 44 x 14 label.
            bool inside =
                x > p.rect.left && x < p.rect.right && y > p.rect.top && y < p.rect.bottom;
            ASSERT_EQ(p.buffer.at(x, y), inside ? 0u : kUnder) << x << "," << y;
        }
}

TEST(Label, TextIsWhiteCentredOnOneLine) {
    LabelPicture p;
    p.draw("0.5000");
    int first, last;
    p.litColumns(first, last);
    ASSERT_GE(first, 0);
    int width = CGlyphTextPainter::lineWidth("0.5000");
    int left = p.rect.left + (44 - width) / 2;
    EXPECT_NEAR(first, left, 1);
    EXPECT_NEAR(last, left + width - 1, 2);
    // Text rows: digits stand on the baseline 1 + ascent rows below the top, 7 pixels tall.
    bool anyAbove = false, anyBelow = false;
    for (int x = 0; x < 60; ++x) {
        // Rows 2 and 11 must be dark, which leaves the eight rows between them for digits 7 pixels
        // tall.
        anyAbove |= p.lit(x, p.rect.top + 2);
        anyBelow |= p.lit(x, p.rect.top + 11);
    }
    EXPECT_FALSE(anyAbove);
    EXPECT_FALSE(anyBelow);
    uint32_t brightest = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 30; ++y)
            brightest = std::max(brightest, p.buffer.at(x, y) & 0xff);
    EXPECT_EQ(brightest, 0xffu);
}

TEST(Label, WideTextIsCutOffAtBothEdges) {
    LabelPicture p;
    p.draw("WWWWWWW"); // 63 pixels wide, centred in 44
    int first, last;
    p.litColumns(first, last);
    // The text is 19 pixels too wide, so it runs over by 9 or 10 on each side and must light a
    // column within one pixel of both edges.
    EXPECT_GE(first, p.rect.left);
    EXPECT_LE(first, p.rect.left + 1);
    EXPECT_LE(last, p.rect.right - 1);
    EXPECT_GE(last, p.rect.right - 2);
    for (int y = 0; y < 30; ++y) {
        EXPECT_EQ(p.buffer.at(p.rect.left - 1, y), kUnder);
        EXPECT_EQ(p.buffer.at(p.rect.right, y), kUnder);
    }
}

TEST(Label, AmpersandIsDrawnAsItself) {
    LabelPicture withAmpersand, without;
    withAmpersand.draw("A&B");
    without.draw("AB");
    int first, last, firstAB, lastAB;
    withAmpersand.litColumns(first, last);
    without.litColumns(firstAB, lastAB);
    // If '&' were swallowed as a prefix, as in Windows menu text, both spans would be equal.
    EXPECT_GT(last - first, lastAB - firstAB + 4); // an '&' is about 7 pixels wide
}
