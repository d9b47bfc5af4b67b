// The editor at 1x, 1.5x and 2x (chosen through TAVORN_UI_SCALE on the offscreen back end): its
// size, its picture drawn from the bitmaps of its scale, its value texts at the scale, and drags
// that move a knob as far per design pixel as at 1x.
#include <cstdlib>

#include "gui/glyph_text_painter.h"
#include "gui/knob.h"
#include "gui/platform_window.h"
#include "resources/bitmap_ids.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Opens the editor on a fake plug-in at three scales and compares its size, pixels, value text and
// drags with numbers worked out from the 1x design. Each row of the table becomes one run of the
// EditorAtScale tests, whose SetUp puts the scale into the environment before the base fixture
// starts. Expected places are 1x rectangles passed through CUiScale, and expected pictures come
// from bitmaps loaded directly. The last two tests change the variable themselves, before an open
// and while a window is open, and read the resize requests recorded for the host.
struct ScaleCase {
    const char* text; // TAVORN_UI_SCALE
    int step;
    int width, height;
};

// Each size is 868 x 444 times the factor, for example 868 * 1.5 = 1302 and 444 * 1.5 = 666.
const ScaleCase kScales[] = {
    {"1", 0, 868, 444},
    {"1.5", 1, 1302, 666},
    {"2", 2, 1736, 888},
};

// A failed load is reported but does not stop the caller, because gtest's ASSERT macros need a
// function that returns void.
CPixelBuffer bitmapAt(int id, int step) {
    CPixelBuffer pixels;
    EXPECT_TRUE(loadBitmapResource(bitmapIdAt(id, step), pixels));
    return pixels;
}

} // namespace

class EditorAtScale : public EditorFixture, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void SetUp() override {
        // Comes before the base SetUp so that whatever the fixture builds already meets this
        // scale.
        setenv("TAVORN_UI_SCALE", GetParam().text, 1);
        EditorFixture::SetUp();
    }
    // The environment belongs to the whole process: left set, the variable would give later tests
    // that expect a width of 868 another scale.
    void TearDown() override { unsetenv("TAVORN_UI_SCALE"); }

    CUiScale scale() const { return CUiScale::fromStep(GetParam().step); }
    CRect scaledPlaceOf(int parameter) const { return scale().rect(placeOf(parameter)); }
    CPoint scaledCentreOf(int parameter) const {
        CRect r = scaledPlaceOf(parameter);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Presses at the knob's centre, moves by (dx, dy) screen pixels in steps and releases; the
    // value the host was last told.
    float dragBy(int parameter, float start, int dx, int dy, int buttons) {
        // Set before the record is cleared, so that the calls read back below come from the drag.
        synth->setParameter(parameter, start);
        host.clear();
        CPoint c = scaledCentreOf(parameter);
        frame()->onMouseDown(c, kLButton | buttons);
        // Integer quarters of the way, with the fourth landing exactly on the target: a dy of -75
        // gives -18, -37, -56, -75.
        for (int i = 1; i <= 4; ++i)
            frame()->onMouseMoved({c.x + dx * i / 4, c.y + dy * i / 4}, kLButton | buttons);
        frame()->onMouseUp({c.x + dx, c.y + dy}, buttons);
        auto calls = host.callsOf(audioMasterAutomate);
        // -1 lies outside the 0 to 1 range of a parameter, so a drag that told the host nothing
        // fails the comparison.
        return calls.empty() ? -1.0f : calls.back().parameterValue;
    }
};

TEST_P(EditorAtScale, RectIsTheScaledSizeAndNothingIsDecodedBeforeOpen) {
    ERect* rect = nullptr;
    ASSERT_TRUE(synth->vstEditor()->getRect(&rect));
    EXPECT_EQ(rect->right - rect->left, GetParam().width);
    EXPECT_EQ(rect->bottom - rect->top, GetParam().height);
    // The count covers the process, so editors of earlier tests must be destroyed by now: even a
    // closed one holds its background.
    EXPECT_EQ(CBitmap::decodedCount(), 0);
    EXPECT_EQ(editor()->getBackgroundBitmap(), nullptr);
    openEditor();
    EXPECT_EQ(picture().width(), GetParam().width);
    EXPECT_EQ(picture().height(), GetParam().height);
    ASSERT_TRUE(synth->vstEditor()->getRect(&rect));
    EXPECT_EQ(rect->right, GetParam().width);
    EXPECT_EQ(editor()->getBackgroundBitmap()->getResourceId(),
              bitmapIdAt(kBackgroundBitmapId, GetParam().step));
}

TEST_P(EditorAtScale, PictureIsTheBackgroundWithTheKnobAndSwitchFramesOfTheScale) {
    // Written straight into the array, without setParameter, so the editor has to fetch these
    // values when it opens.
    synth->values[6] = 1.0f;
    synth->values[7] = 0.5f;
    synth->values[17] = 1.0f;
    synth->values[18] = 0.0f;
    openEditor();
    int knobSize = scale().pixels(48), switchHeight = scale().pixels(18);
    CPixelBuffer strip = bitmapAt(kKnobBitmapId, GetParam().step);
    CPixelBuffer onOff = bitmapAt(kSwitchBitmapId, GetParam().step);
    ASSERT_EQ(strip.width(), knobSize);
    // The 270 frames stand one above another, so frame n starts at row n * knobSize. Value 1 shows
    // frame 269, 0.5 gives 134.5 and shows frame 134, and 0.25 gives 67.25 and shows frame 67.
    ASSERT_EQ(strip.height(), knobSize * 270);
    EXPECT_TRUE(showsBitmap(picture(), scaledPlaceOf(6), strip, {0, 269 * knobSize}));
    EXPECT_TRUE(showsBitmap(picture(), scaledPlaceOf(7), strip, {0, 134 * knobSize}));
    EXPECT_TRUE(showsBitmap(picture(), scaledPlaceOf(1), strip, {0, 67 * knobSize})); // 0.25
    EXPECT_TRUE(showsBitmap(picture(), scaledPlaceOf(17), onOff, {0, switchHeight}));
    EXPECT_TRUE(showsBitmap(picture(), scaledPlaceOf(18), onOff, {0, 0}));
    ASSERT_EQ(editor()->getBackgroundBitmap()->getWidth(), GetParam().width);
    // An x of -1 means that no differing pixel was found.
    CPoint differs = firstDifferenceOutsideControls();
    EXPECT_EQ(differs.x, -1) << differs.x << "," << differs.y;
}

TEST_P(EditorAtScale, ValueTextIsDrawnAtTheScaleCentredInItsLabel) {
    synth->displays[0] = "0.5000";
    openEditor();
    CRect label = editor()->getLabel(0)->getViewSize();
    CRect expected = scale().rect({262, 90, 306, 104});
    EXPECT_EQ(label.left, expected.left);
    EXPECT_EQ(label.top, expected.top);
    EXPECT_EQ(label.width(), expected.width());
    EXPECT_EQ(label.height(), expected.height());
    // Finds the box around the drawn text. The threshold on the lowest byte passes over faint edge
    // pixels, and -1 stands for nothing found yet.
    int first = -1, last = -1, top = -1, bottom = -1;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x)
            if ((picture().at(x, y) & 0xff) > 0x40) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
                top = top < 0 ? y : top;
                bottom = y;
            }
    ASSERT_GE(first, 0);
    int width = CGlyphTextPainter::lineWidth("0.5000", scale());
    int left = label.left + (label.width() - width) / 2;
    // Glyphs need not fill their advance width to the last column, so the slack grows with the
    // scale: 1 pixel at 1x, 3 at 2x.
    EXPECT_NEAR(first, left, 1 + GetParam().step);
    EXPECT_NEAR(last, left + width - 1, 2 + GetParam().step);
    // Digits are 7 pixels tall at 10 pixels per em: the text grows with the scale.
    EXPECT_NEAR(bottom - top + 1, 7 * scale().factor(), 1.0);
}

TEST_P(EditorAtScale, DragsMoveAsFarPerDesignPixelAsAt1x) {
    openEditor();
    float s = scale().factor();
    struct Case {
        const char* name;
        float start;
        int dx, dy; // design pixels
        int buttons;
        float expected; // what the same drag gives at 1x
    } cases[] = {
        {"200 up from 0", 0.0f, 0, -200, 0, 1.0f},
        {"50 up", 0.0f, 0, -50, 0, 0.25f},
        {"30 right from 0.5", 0.5f, 30, 0, 0, 0.65f},
        {"200 up with Shift", 0.0f, 0, -200, kShift, 0.4f},
        {"70 down from 0.9", 0.9f, 0, 70, 0, 0.55f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distances are even numbers, so the product is whole at 1.5x too (70 becomes 105) and
        // the cast loses nothing.
        float value = dragBy(6, c.start, (int)(c.dx * s), (int)(c.dy * s), c.buttons);
        // Up and right both raise the value; y grows downwards, hence -dy. The rows imply a range
        // of 200 pixels, or 500 with Shift: 0.5 + 30 / 200 = 0.65, and 200 / 500 = 0.4.
        float at1x =
            c.start + (float)(-c.dy + c.dx) /
                          ((c.buttons & kShift) ? CKnob::kLinearRange * 2.5f : CKnob::kLinearRange);
        at1x = at1x < 0.0f ? 0.0f : (at1x > 1.0f ? 1.0f : at1x);
        EXPECT_EQ(value, at1x) << "exactly the value of the same drag at 1x";
        EXPECT_NEAR(value, c.expected, 1e-6f);
        // The value told to the host must also have reached the plug-in.
        EXPECT_EQ(synth->values[6], value);
    }
}

TEST(EditorScaleChange, HostIsAskedToFitItsWindowWhenTheEditorOpensAtAnotherSize) {
    CHostCallback host;
    CFakeSynth synth(host);
    ERect* rect = nullptr;
    ASSERT_TRUE(synth.vstEditor()->getRect(&rect));
    EXPECT_EQ(rect->right, 868);
    setenv("TAVORN_UI_SCALE", "2", 1); // the scale asked for changed before the open
    ASSERT_TRUE(synth.vstEditor()->open(reinterpret_cast<void*>(1)));
    // The size checked below must stay that of the open window although the variable is gone.
    unsetenv("TAVORN_UI_SCALE");
    auto resizes = host.callsOf(audioMasterSizeWindow);
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0].index, 1736);
    EXPECT_EQ(resizes[0].value, 888);
    ASSERT_TRUE(synth.vstEditor()->getRect(&rect));
    EXPECT_EQ(rect->right, 1736);
    EXPECT_EQ(rect->bottom, 888);
    synth.vstEditor()->close();
    ASSERT_TRUE(synth.vstEditor()->open(reinterpret_cast<void*>(1)));
    // The record is not cleared in between, so a count still at 1 means the second open asked for
    // nothing.
    EXPECT_EQ(host.callsOf(audioMasterSizeWindow).size(), 1u) << "the same size needs no resize";
    synth.vstEditor()->close();
}

TEST(EditorScaleChange, NewsOfAnotherDpiBuildsTheWindowAgainAtTheNewScale) {
    CHostCallback host;
    CFakeSynth synth(host);
    synth.values[6] = 1.0f;
    CTavornEditor* editor = synth.tavornEditor();
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(1)));
    editor->idle();
    editor->getFrame()->getPlatformWindow()->noteDpiChange(); // the same scale: nothing to do
    CFrame* first = editor->getFrame();
    editor->idle();
    EXPECT_EQ(editor->getFrame(), first);
    // Counted from the start of the test, so this covers the first open as well as the repeated
    // DPI news.
    EXPECT_EQ(host.countOf(audioMasterSizeWindow), 0);

    setenv("TAVORN_UI_SCALE", "1.5", 1); // as if the window moved to a 144-dpi monitor
    editor->getFrame()->getPlatformWindow()->noteDpiChange();
    editor->idle();
    // Stays set until idle has run, because the window is built again there and not in
    // noteDpiChange.
    unsetenv("TAVORN_UI_SCALE");
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getFrame()->getScale().step(), 1);
    EXPECT_EQ(editor->getFrame()->getBackBuffer().width(), 1302);
    auto resizes = host.callsOf(audioMasterSizeWindow);
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0].index, 1302);
    EXPECT_EQ(resizes[0].value, 666);
    EXPECT_EQ(editor->getKnob(6)->getViewSize().left, 912); // 608 at 1x
    // The knob of the rebuilt window must show the plug-in's value again.
    EXPECT_EQ(editor->getKnob(6)->getValue(), 1.0f);
    EXPECT_FALSE(editor->getKnob(6)->isDirty()) << "drawn at the same idle";
    editor->close();
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorAtScale, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             // Named by size, as in 1302x666, because gtest does not allow the dot
                             // of "1.5" in a test name.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });
