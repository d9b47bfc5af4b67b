// The three committed bitmaps: their format, the panel colours of the background, and the
// pointer angle of the knob frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "gui/bitmap.h"
#include "gui/bmp_decoder.h"
#include "resources/embedded_bitmaps.h"

namespace {

// Pixels are 0xRRGGBB, so the red of kPanel is 0x84, or 132.
constexpr uint32_t kPanel = 0x8496cc;      // (132, 150, 204)
constexpr uint32_t kDark = 0x647aac;       // (100, 122, 172)
constexpr uint32_t kKnobBorder = 0x7486bc; // (116, 134, 188)
constexpr uint32_t kWhite = 0xfcfefc;      // (252, 254, 252)
constexpr uint32_t kBlackBox = 0x040204;   // (4, 2, 4)

// Reads a little-endian header field byte by byte, which needs no alignment. Each byte is widened
// to unsigned before the shift, so a top byte of 0x80 or more does not overflow int.
uint32_t le32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

CPixelBuffer load(int id) {
    CPixelBuffer pixels;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; after a failure the caller still gets the buffer and its own checks report
    // more.
    EXPECT_TRUE(loadBitmapResource(id, pixels)) << id;
    return pixels;
}

} // namespace

// The raw header is checked first and the decoder's result afterwards, so a failure tells a wrong
// file from wrong decoding. The knob strip's height is 270 frames of 48 rows, 12960, and the
// switch's is two frames of 18 rows, 36.
TEST(BitmapResources, AreEightBitWithAFullColourTableAndTheirSizes) {
    struct Case {
        int id, width, height;
    } cases[] = {{128, 868, 444}, {129, 48, 12960}, {130, 48, 36}};
    for (const Case& c : cases) {
        std::size_t size = 0;
        const unsigned char* data = embeddedBitmap(c.id, &size);
        ASSERT_NE(data, nullptr) << c.id;
        // 54 bytes of headers and 1024 of colour table. The check is fatal because the reads below
        // go to fixed offsets within them.
        ASSERT_GT(size, 54u + 1024u);
        EXPECT_EQ(data[0], 'B');
        EXPECT_EQ(data[1], 'M');
        EXPECT_EQ((int)le32(data + 18), c.width) << c.id;
        // A positive height also means the rows are stored bottom-up, since a top-down bitmap has
        // a negative one.
        EXPECT_EQ((int)le32(data + 22), c.height) << c.id;
        EXPECT_EQ(data[28] | data[29] << 8, 8) << c.id; // bits per pixel
        EXPECT_EQ(le32(data + 30), 0u) << c.id;         // uncompressed
        // In an 8-bit bitmap a count of 0 stands for the full 256 colours, so both values describe
        // the same table.
        uint32_t used = le32(data + 46);
        EXPECT_TRUE(used == 0 || used == 256) << c.id;             // 256 colours
        EXPECT_EQ(le32(data + 10), 14u + 40u + 256u * 4u) << c.id; // pixels after the table
        CPixelBuffer pixels = load(c.id);
        EXPECT_EQ(pixels.width(), c.width);
        EXPECT_EQ(pixels.height(), c.height);
    }
    // Starts at 1 so that the 0 expected below shows that a failed lookup writes the size.
    std::size_t size = 1;
    EXPECT_EQ(embeddedBitmap(131, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

// Several samples sit on neighbouring pixels to fix an edge exactly: row 23 is still the Mixer's
// white title bar and row 24 already the panel colour; column 309 is the dark gap and column 310
// the next label box.
TEST(BitmapResources, BackgroundShowsThePanelsAtTheirRectangles) {
    CPixelBuffer bg = load(128);
    struct Sample {
        int x, y;
        uint32_t colour;
        const char* what;
    } samples[] = {
        {0, 0, kDark, "outer frame"},
        {867, 443, kDark, "outer frame"},
        {1, 200, kDark, "outer frame"},
        {4, 4, kWhite, "title band"},
        {250, 26, kWhite, "title band"},
        {10, 100, kPanel, "title area"},
        {256, 4, kDark, "Mixer frame"},
        {503, 109, kDark, "Mixer frame"},
        {258, 6, kWhite, "Mixer title bar"},
        {258, 23, kWhite, "Mixer title bar"},
        {258, 24, kPanel, "gap under title"},
        {261, 28, kWhite, "caption strip"},
        {261, 39, kWhite, "caption strip"},
        {506, 50, kPanel, "between panels"},
        {528, 224, kDark, "LFO frame"},
        {727, 329, kDark, "LFO frame"},
        {520, 300, kPanel, "left of LFO"},
        {263, 89, kBlackBox, "label box"},
        {306, 103, kBlackBox, "label box"},
        {307, 95, kDark, "between label boxes"},
        {309, 95, kDark, "between label boxes"},
        {310, 95, kBlackBox, "next label box"},
        {280, 104, kDark, "under label box"},
        {280, 105, kDark, "under label box"},
        {664, 334, kDark, "Modulation Slot 4"},
        {863, 439, kDark, "Modulation Slot 4"},
        {210, 380, kPanel, "between slots"},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(bg.at(s.x, s.y), s.colour) << s.what << " at " << s.x << "," << s.y;
}

// The background picture has controls painted into it, and these must match the strips pixel for
// pixel. Knob frame 135 starts at row 135 * 48 = 6480 of the strip; in the switch bitmap, Off
// starts at row 0 and On at row 18.
TEST(BitmapResources, BackgroundHoldsKnobFrame135AndTheSwitchFrames) {
    CPixelBuffer bg = load(128);
    CPixelBuffer knob = load(129);
    CPixelBuffer onOff = load(130);
    auto same = [](const CPixelBuffer& a, CPoint at, const CPixelBuffer& b, CPoint from, int w,
                   int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.at(at.x + x, at.y + y) != b.at(from.x + x, from.y + y))
                    return false;
        return true;
    };
    EXPECT_TRUE(same(bg, {260, 40}, knob, {0, 135 * 48}, 48, 48));
    EXPECT_TRUE(same(bg, {812, 370}, knob, {0, 135 * 48}, 48, 48));
    EXPECT_TRUE(same(bg, {200, 150}, onOff, {0, 18}, 48, 18)); // Ring: On
    EXPECT_TRUE(same(bg, {200, 198}, onOff, {0, 0}, 48, 18));  // Sync: Off
    EXPECT_TRUE(same(bg, {676, 260}, onOff, {0, 18}, 48, 18)); // Trigger: On
}

// Measures the angle from the picture itself: the offsets of bright pixels from the centre are
// summed, weighted by brightness, and the direction of the sum is the pointer's. The 270 frames
// spread over 270 degrees with both ends included, hence the division by 269: frame 0 is at -135
// degrees, frame 269 at +135 and frame 135 at about +0.5.
TEST(BitmapResources, KnobFramesShowThePointerAtTheirAngle) {
    CPixelBuffer knob = load(129);
    for (int frame : {0, 40, 134, 135, 200, 269}) {
        int top = frame * 48;
        EXPECT_EQ(knob.at(0, top), kKnobBorder) << frame;
        EXPECT_EQ(knob.at(47, top + 47), kKnobBorder) << frame;
        EXPECT_EQ(knob.at(2, top + 2), kPanel) << frame;
        // The pointer is the bright part of the disc between radius 9 and 14.
        double sx = 0, sy = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                // Offsets are taken from pixel centres; the middle of a 48-pixel frame lies
                // between pixels 23 and 24.
                double dx = x + 0.5 - 24, dy = y + 0.5 - 24;
                double r = std::sqrt(dx * dx + dy * dy);
                uint32_t p = knob.at(x, top + y);
                double brightness = (p >> 16 & 0xff) - 100.0; // red: 100 on the disc, 252 white
                // The threshold of 40 drops the disc (0) and the panel colour (132 - 100 = 32) but
                // keeps white (152) and the brighter blended edge pixels.
                if (r > 9 && r < 14 && brightness > 40) {
                    sx += brightness * dx;
                    sy += brightness * dy;
                }
            }
        }
        // Swapping the arguments and negating y, which grows downward, gives 0 degrees at 12
        // o'clock and positive angles clockwise.
        double angle = std::atan2(sx, -sy) * 180.0 / 3.14159265358979;
        EXPECT_NEAR(angle, -135.0 + 270.0 * frame / 269.0, 3.0) << frame;
    }
}

TEST(BitmapResources, SwitchFramesAreOffAboveAndOnBelow) {
    CPixelBuffer onOff = load(130);
    EXPECT_EQ(onOff.at(0, 0), kPanel); // margin around the Off box
    EXPECT_EQ(onOff.at(3, 3), kDark);  // Off box
    EXPECT_EQ(onOff.at(0, 18), kDark); // On frame
    EXPECT_EQ(onOff.at(1, 35), kDark);
    EXPECT_EQ(onOff.at(3, 21), kPanel); // inside the On frame
    int white = 0;
    // Only the On half is scanned, and only pure white counts, so blended edge pixels of the
    // letters add nothing.
    for (int y = 18; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            white += onOff.at(x, y) == kWhite;
    EXPECT_GT(white, 10); // the word On
}

// The order matters: out is first used for the three refusals and must still be empty after them,
// and only then receives a good picture. 60 bytes end just inside the colour table, while size - 1
// lacks only the last byte.
TEST(BmpDecoder, RefusesDataThatIsNoBitmapOrCutShort) {
    std::size_t size = 0;
    const unsigned char* data = embeddedBitmap(130, &size);
    CPixelBuffer out;
    EXPECT_FALSE(decodeBmp(nullptr, 0, out));
    EXPECT_FALSE(decodeBmp(data, 60, out));
    EXPECT_FALSE(decodeBmp(data, size - 1, out));
    EXPECT_TRUE(out.isEmpty());
    // The bare DIB a resource section holds (no file header) reads the same.
    ASSERT_TRUE(decodeBmp(data + 14, size - 14, out));
    // Decoded from the same bytes with the file header, as the reference for the headerless
    // result.
    CPixelBuffer whole;
    ASSERT_TRUE(decodeBmp(data, size, whole));
    EXPECT_EQ(out.width(), 48);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(out.at(x, y), whole.at(x, y));
}
