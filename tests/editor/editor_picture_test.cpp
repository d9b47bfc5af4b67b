// The opened editor's picture: background, knob frames, switch states and label texts for the
// plug-in's current values, and how it follows parameter changes.
#include <cmath>
#include <limits>
#include <set>

#include "editor/label.h"
#include "gui/knob.h"
#include "tests/editor/editor_fixture.h"

namespace {

CPixelBuffer loadBitmap(int id) {
    CPixelBuffer pixels;
    loadBitmapResource(id, pixels);
    return pixels;
}

const CPixelBuffer& knobStrip() {
    // Loaded at first use and kept for the rest of the run, since callers hold a reference and the
    // strip is compared many times.
    static const CPixelBuffer strip = loadBitmap(129);
    return strip;
}
const CPixelBuffer& switchPicture() {
    static const CPixelBuffer picture = loadBitmap(130);
    return picture;
}

} // namespace

class EditorPicture : public EditorFixture {
protected:
    bool showsKnobFrame(int parameter, int frame) {
        // Frames are stacked downward, 48 rows each, so frame 67 starts at row 3216.
        return showsBitmap(picture(), placeOf(parameter), knobStrip(), {0, frame * 48});
    }
    bool showsSwitchOn(int parameter) {
        return showsBitmap(picture(), placeOf(parameter), switchPicture(), {0, 18});
    }
    bool showsSwitchOff(int parameter) {
        return showsBitmap(picture(), placeOf(parameter), switchPicture(), {0, 0});
    }
};

// Deliberately without openEditor: the size has to be available before a window exists.
TEST_F(EditorPicture, RectIsTheBackgroundsSizeBeforeAnyOpen) {
    ERect* rect = nullptr;
    ASSERT_TRUE(synth->vstEditor()->getRect(&rect));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 444);
    EXPECT_EQ(rect->right, 868);
    EXPECT_EQ(synth->getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
}

// The 64 parameters split into 56 knobs and 8 switches; with one label per knob that makes 56 + 56
// + 8 = 120 views.
TEST_F(EditorPicture, EveryParameterHasOneControlAndKnobsHaveLabels) {
    openEditor();
    int knobs = 0, switches = 0;
    const std::set<int> onOffParameters = {8, 17, 18, 24, 25, 31, 32, 46};
    for (int i = 0; i < 64; ++i) {
        bool isSwitch = onOffParameters.count(i) != 0;
        EXPECT_EQ(isSwitchParameter(i), isSwitch) << i;
        EXPECT_EQ(editor()->getSwitch(i) != nullptr, isSwitch) << i;
        EXPECT_EQ(editor()->getKnob(i) != nullptr, !isSwitch) << i;
        EXPECT_EQ(editor()->getLabel(i) != nullptr, !isSwitch) << i;
        if (CControl* knob = editor()->getKnob(i)) {
            ++knobs;
            EXPECT_EQ(knob->getTag(), i);
            // 2.5 is the ratio between a plain and a Shift drag: 200 pixels for the full range
            // become 500.
            EXPECT_FLOAT_EQ(static_cast<CKnob*>(knob)->getZoomFactor(), 2.5f);
            CRect k = knob->getViewSize(), l = editor()->getLabel(i)->getViewSize();
            // A label of 44 pixels set in by 2 is centred under its 48-pixel knob, with a gap of 2
            // rows below it.
            EXPECT_EQ(l.left, k.left + 2);
            EXPECT_EQ(l.top, k.top + 50);
            EXPECT_EQ(l.width(), 44);
            EXPECT_EQ(l.height(), 14);
        }
        switches += isSwitch;
    }
    EXPECT_EQ(knobs, 56);
    EXPECT_EQ(switches, 8);
    EXPECT_EQ(frame()->getViews().size(), 120u);
    // 64 is the first index past the end; it and a negative one must give null.
    EXPECT_EQ(editor()->getKnob(64), nullptr);
    EXPECT_EQ(editor()->getKnob(-1), nullptr);
}

// The frame is the value times 269, cut down and not rounded: 0.5 gives 134.5 and so frame 134,
// 0.999 gives 268.7 and so frame 268. Values outside 0 to 1 show the nearest end, and NaN shows
// frame 0. A switch is on from 0.5 upward.
TEST_F(EditorPicture, ShowsTheFrameOrSwitchStateOfEachValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Knob {
        int parameter;
        float value;
        int frame;
    } knobs[] = {{0, 0.0f, 0},   {1, 0.5f, 134}, {6, 1.0f, 269}, {7, 0.25f, 67},
                 {9, 1.7f, 269}, {10, -0.2f, 0}, {11, nan, 0},   {63, 0.999f, 268}};
    struct Switch {
        int parameter;
        float value;
        bool on;
    } switches[] = {{8, 0.5f, true}, {17, 0.49f, false}, {18, 1.0f, true}, {46, 0.0f, false}};
    // Written straight into the synth, without a change notice, so the editor can only learn these
    // values by reading them as it opens.
    for (const Knob& k : knobs)
        synth->values[k.parameter] = k.value;
    for (const Switch& s : switches)
        synth->values[s.parameter] = s.value;
    openEditor();
    for (const Knob& k : knobs)
        EXPECT_TRUE(showsKnobFrame(k.parameter, k.frame)) << k.parameter << " at " << k.value;
    for (const Switch& s : switches)
        EXPECT_TRUE(s.on ? showsSwitchOn(s.parameter) : showsSwitchOff(s.parameter))
            << s.parameter << " at " << s.value;
    // The switch control holds the snapped state and not the raw value: 0.5 became 1 and 0.49
    // became 0.
    EXPECT_EQ(editor()->getSwitch(8)->getValue(), 1.0f);
    EXPECT_EQ(editor()->getSwitch(17)->getValue(), 0.0f);
}

TEST_F(EditorPicture, OutsideTheControlsThePictureIsTheBackground) {
    openEditor();
    // An x of -1 means that no differing pixel was found; otherwise the message gives the first
    // one.
    CPoint differs = firstDifferenceOutsideControls();
    EXPECT_EQ(differs.x, -1) << differs.x << "," << differs.y;
}

// A label keeps at most seven characters, so "22050.00" loses its last zero, and the text
// "<empty>" is replaced by dashes. Parameter 2 has no text set here and shows its value with four
// decimals.
TEST_F(EditorPicture, LabelsShowThePluginsDisplayTexts) {
    synth->displays[0] = "<empty>";
    synth->displays[1] = "123456789";
    synth->displays[6] = "22050.00";
    synth->displays[14] = "Saw";
    openEditor();
    EXPECT_STREQ(editor()->getLabel(0)->getText(), "---");
    EXPECT_STREQ(editor()->getLabel(1)->getText(), "1234567");
    EXPECT_STREQ(editor()->getLabel(6)->getText(), "22050.0");
    EXPECT_STREQ(editor()->getLabel(14)->getText(), "Saw");
    EXPECT_STREQ(editor()->getLabel(2)->getText(), "0.2500");
    // The text is drawn in the label.
    CRect l = editor()->getLabel(14)->getViewSize();
    int white = 0;
    for (int y = l.top; y < l.bottom; ++y)
        for (int x = l.left; x < l.right; ++x)
            white += (picture().at(x, y) & 0xff) > 0x80;
    EXPECT_GT(white, 5);
}

// Changes only mark controls, and idle draws them. The 101 changes of parameter 1 therefore cost
// one draw of the knob and one of its label, and the switch adds the third.
TEST_F(EditorPicture, ChangesShowAtTheNextIdleWithOneRedrawPerBurst) {
    openEditor();
    long draws = frame()->getControlDraws();
    for (int i = 0; i <= 100; ++i)
        synth->setParameter(1, i / 100.0f);
    synth->setParameter(17, 1.0f);
    EXPECT_EQ(frame()->getControlDraws(), draws) << "nothing draws before idle";
    // Still the frame of the starting value 0.25, as 0.25 * 269 = 67.25.
    EXPECT_TRUE(showsKnobFrame(1, 67));
    editor()->idle();
    EXPECT_EQ(frame()->getControlDraws(), draws + 3); // knob, its label, the switch
    EXPECT_TRUE(showsKnobFrame(1, 269));
    EXPECT_TRUE(showsSwitchOn(17));
    EXPECT_STREQ(editor()->getLabel(1)->getText(), "1.0000");
    editor()->idle();
    EXPECT_EQ(frame()->getControlDraws(), draws + 3) << "an idle without changes draws nothing";
}

// NaN is unequal even to itself, so a plain comparison of old and new value would see a change
// each time and redraw for ever. The count is taken after the first idle, which may draw.
TEST_F(EditorPicture, NaNValueRedrawsOnceNotAtEveryIdle) {
    openEditor();
    synth->setParameter(1, std::numeric_limits<float>::quiet_NaN());
    editor()->idle();
    long draws = frame()->getControlDraws();
    EXPECT_TRUE(showsKnobFrame(1, 0));
    editor()->idle();
    EXPECT_EQ(frame()->getControlDraws(), draws);
}

// Calls the editor directly with indices on both sides of the range, and also before the first
// open and after close, when there is no frame to update.
TEST_F(EditorPicture, IndicesOutOfRangeAndAClosedEditorChangeNothing) {
    synth->vstEditor()->setParameter(1, 1.0f); // before the first open
    openEditor();
    long draws = frame()->getControlDraws();
    for (VstInt32 index : {64, 65, 1000, -1, -64, std::numeric_limits<VstInt32>::min()})
        synth->vstEditor()->setParameter(index, 1.0f);
    editor()->idle();
    EXPECT_EQ(frame()->getControlDraws(), draws);
    editor()->close();
    synth->vstEditor()->setParameter(1, 1.0f);
    editor()->idle();
    EXPECT_EQ(editor()->getFrame(), nullptr);
}

TEST_F(EditorPicture, ReopeningShowsTheSameLayoutWithCurrentValues) {
    openEditor();
    // A copy, because the frame and its back buffer do not outlast close().
    CPixelBuffer first = picture();
    CBitmap* background = editor()->getBackgroundBitmap();
    CBitmap* knobBitmap = editor()->getKnob(0)->getBitmap();
    // One reference per knob and one more. The same count after reopening shows that close gave
    // back what the knobs held.
    EXPECT_EQ(knobBitmap->getReferences(), 1 + 56);
    editor()->close();
    synth->values[3] = 1.0f; // changed by the host while closed
    synth->values[24] = 1.0f;
    openEditor();
    EXPECT_EQ(editor()->getBackgroundBitmap(), background);
    EXPECT_EQ(editor()->getKnob(0)->getBitmap()->getReferences(), 1 + 56);
    EXPECT_TRUE(showsKnobFrame(3, 269));
    EXPECT_TRUE(showsSwitchOn(24));
    editor()->close();
    // Restores the starting values, so the third picture must equal the first in every pixel.
    synth->values[3] = 0.25f;
    synth->values[24] = 0.25f;
    openEditor();
    const CPixelBuffer& again = picture();
    for (int y = 0; y < 444; ++y)
        for (int x = 0; x < 868; ++x)
            ASSERT_EQ(again.at(x, y), first.at(x, y)) << x << "," << y;
}

// After a failed open, idle and parameter changes must do nothing harmful, and a later open with a
// parent must still succeed.
TEST_F(EditorPicture, OpenFailsCleanlyWithoutAParentWindow) {
    EXPECT_FALSE(editor()->open(nullptr));
    EXPECT_FALSE(editor()->isOpen());
    EXPECT_EQ(editor()->getFrame(), nullptr);
    editor()->idle();
    synth->vstEditor()->setParameter(1, 0.5f);
    EXPECT_TRUE(editor()->open(reinterpret_cast<void*>(1)));
}
