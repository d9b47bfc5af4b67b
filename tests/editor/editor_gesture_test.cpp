// Gestures through the frame's event entry, and what the host hears of them.
#include <limits>

#include "gui/knob.h"
#include "tests/editor/editor_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr VstInt32 kVKeyLeft = 11, kVKeyUp = 12, kVKeyRight = 13, kVKeyDown = 14;
// The Shift flag of the host's key calls, kept apart from kShift, which goes with the frame's
// mouse events.
constexpr VstInt32 kModifierShift = 1;

// Offsets count from the press and not from the previous move, so {0, -100} followed by {0, -200}
// is a drag of 200 pixels in total.
struct Move {
    int dx, dy; // relative to the press
    int buttons;
};

} // namespace

class EditorGesture : public EditorFixture {
protected:
    void SetUp() override {
        // The base class creates the synth that openEditor needs, so it must run first. openEditor
        // also clears the host's record, so a test starts with no calls counted.
        EditorFixture::SetUp();
        openEditor();
    }
    // Presses at the knob's centre, moves through the moves and releases at the last one.
    void drag(int parameter, int pressButtons, std::initializer_list<Move> moves) {
        CPoint c = centreOf(parameter);
        frame()->onMouseDown(c, kLButton | pressButtons);
        // Without any moves, the release happens at the press point with the modifiers of the
        // press.
        Move last{0, 0, pressButtons};
        for (const Move& m : moves) {
            frame()->onMouseMoved({c.x + m.dx, c.y + m.dy}, kLButton | m.buttons);
            last = m;
        }
        // The button state leaves out kLButton, since the button is up by now, but keeps the last
        // modifiers.
        frame()->onMouseUp({c.x + last.dx, c.y + last.dy}, last.buttons);
    }
    // The host saw exactly one begin and one end edit of parameter, around every automation.
    void expectOneGesture(int parameter) {
        // Fatal, because the [0] accesses below need an entry to exist. The counts cover
        // everything since the last host.clear(), so a test with several cases must clear before
        // each one.
        ASSERT_EQ(host.countOf(audioMasterBeginEdit), 1);
        ASSERT_EQ(host.countOf(audioMasterEndEdit), 1);
        EXPECT_EQ(host.callsOf(audioMasterBeginEdit)[0].index, parameter);
        EXPECT_EQ(host.callsOf(audioMasterEndEdit)[0].index, parameter);
        bool begun = false, ended = false;
        for (const CHostCall& call : host.calls()) {
            begun |= call.opcode == audioMasterBeginEdit;
            if (call.opcode == audioMasterAutomate) {
                EXPECT_TRUE(begun && !ended) << "automation outside the gesture";
            }
            ended |= call.opcode == audioMasterEndEdit;
        }
    }
    float lastAutomated() {
        auto calls = host.callsOf(audioMasterAutomate);
        // -1 lies outside the parameter range, so a missing automation call fails a comparison
        // with an expected value.
        return calls.empty() ? -1.0f : calls.back().parameterValue;
    }
};

// A plain drag moves 1/200 of the range per pixel, a Shift drag 1/500, and right counts like up.
// Shift applies only from where it is pressed: 100 pixels plain give 0.5 and 100 more with Shift
// add 0.2, making 0.7. With Shift released midway, 100 * 0.002 + 40 * 0.005 = 0.4. 100 up and 100
// left cancel out, which leaves 0.3.
TEST_F(EditorGesture, LinearDragsFollowTheMouseUpAndRight) {
    struct Case {
        const char* name;
        float start;
        int pressButtons;
        std::initializer_list<Move> moves;
        float expected;
    } cases[] = {
        {"200 up from 0", 0.0f, 0, {{0, -100, 0}, {0, -200, 0}}, 1.0f},
        {"200 up with Shift", 0.0f, kShift, {{0, -200, kShift}}, 0.4f},
        {"100 up and 100 left", 0.3f, 0, {{0, -50, 0}, {-100, -100, 0}}, 0.3f},
        {"50 right", 0.5f, 0, {{50, 0, 0}}, 0.75f},
        {"far down stops at 0", 0.5f, 0, {{0, 400, 0}}, 0.0f},
        {"Shift pressed midway", 0.0f, 0, {{0, -100, 0}, {0, -200, kShift}}, 0.7f},
        {"Shift released midway", 0.0f, kShift, {{0, -100, kShift}, {0, -140, 0}}, 0.4f},
        // A host's NaN shows the first frame; a drag starts from there instead of sticking.
        {"100 up from NaN", kNaN, 0, {{0, -100, 0}}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        synth->setParameter(6, c.start);
        // Must follow setParameter, so that nothing the set-up reports to the host counts as part
        // of the drag.
        host.clear();
        drag(6, c.pressButtons, c.moves);
        EXPECT_NEAR(synth->values[6], c.expected, 1e-5f);
        EXPECT_NEAR(editor()->getKnob(6)->getValue(), c.expected, 1e-5f);
        // A drag that ends at its start value need not end with an automation of it. The NaN case
        // does get the check, because NaN compares unequal to everything.
        if (c.expected != c.start) {
            EXPECT_NEAR(lastAutomated(), c.expected, 1e-5f);
        }
        expectOneGesture(6);
    }
}

// The label's text is already new before idle runs; idle then does the drawing and leaves both
// controls clean.
TEST_F(EditorGesture, DragUpdatesTheLabelAndShowsAtIdle) {
    synth->setParameter(0, 0.0f);
    editor()->idle();
    drag(0, 0, {{0, -100, 0}});
    EXPECT_STREQ(editor()->getLabel(0)->getText(), "0.5000");
    editor()->idle();
    EXPECT_FALSE(editor()->getKnob(0)->isDirty());
    EXPECT_FALSE(editor()->getLabel(0)->isDirty());
}

// With Alt the value comes from the pointer's angle about the knob's centre, so the press alone
// already sets it. The arc runs from -135 to +135 degrees: 9 o'clock is -90, which gives (-90 +
// 135) / 270 = 0.167.
TEST_F(EditorGesture, AltDragFollowsTheAngleAndStopsAtTheGap) {
    CRect r = placeOf(1);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Straight above the centre is the middle of the arc; the lower left corner its start.
    synth->setParameter(1, 0.0f);
    host.clear();
    frame()->onMouseDown({cx, cy - 20}, kLButton | kAlt);
    EXPECT_NEAR(synth->values[1], 0.5f, 0.02f);
    frame()->onMouseMoved({cx - 20, cy}, kLButton | kAlt); // 9 o'clock: -90 degrees
    EXPECT_NEAR(synth->values[1], 45.0f / 270.0f, 0.02f);
    // 20 left and 21 down is about -136.4 degrees, just past the start of the arc, so the value is
    // held at the minimum.
    frame()->onMouseMoved({cx - 20, cy + 21}, kLButton | kAlt); // lower left: the minimum
    EXPECT_NEAR(synth->values[1], 0.0f, 0.01f);
    // Taken alone, this point lies nearest the maximum; the drag must remember which end it came
    // from, or the value would jump from 0 to 1.
    frame()->onMouseMoved({cx + 20, cy + 21}, kLButton | kAlt); // across the gap: stays
    EXPECT_EQ(synth->values[1], 0.0f);
    EXPECT_EQ(editor()->getKnob(1)->getValue(), 0.0f);
    frame()->onMouseUp({cx + 20, cy + 21}, 0);
    expectOneGesture(1);

    // The same from the other end: crossing the gap from the maximum must not drop the value to 0.
    synth->setParameter(1, 1.0f);
    frame()->onMouseDown({cx + 20, cy + 20}, kLButton | kAlt);  // lower right: the maximum
    frame()->onMouseMoved({cx - 20, cy + 20}, kLButton | kAlt); // across the gap downward
    EXPECT_EQ(synth->values[1], 1.0f);
    frame()->onMouseUp({cx - 20, cy + 20}, 0);
}

TEST_F(EditorGesture, CircularKnobModeFromTheHostUntilTheNextOpen) {
    editor()->setKnobMode(kCircularMode);
    CRect r = placeOf(2);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    frame()->onMouseDown({cx + 20, cy}, kLButton); // 3 o'clock: 225 of 270 degrees
    frame()->onMouseUp({cx + 20, cy}, 0);
    EXPECT_NEAR(synth->values[2], 225.0f / 270.0f, 0.02f);
    editor()->close();
    openEditor();
    EXPECT_EQ(editor()->getKnobMode(), kLinearMode);
}

// A wheel notch or arrow key steps by 0.1, or by 0.01 with Shift, and stops at the ends of the
// range, so 0.95 goes to 1.0. NaN steps as if from 0. Ctrl-click sets 0.5 whatever the value was.
// Each action must be a complete gesture of its own, with one begin and one end.
TEST_F(EditorGesture, CtrlClickWheelAndArrowKeysStepWithinAGesture) {
    struct Case {
        const char* name;
        float start;
        std::function<void(EditorGesture&)> act;
        float expected;
    } cases[] = {
        {"Ctrl-click", 0.9f,
         [](EditorGesture& t) {
             t.frame()->onMouseDown(centreOf(7), kLButton | kControl);
             t.frame()->onMouseUp(centreOf(7), kControl);
         },
         0.5f},
        {"wheel up", 0.3f, [](EditorGesture& t) { t.frame()->onWheel(centreOf(7), 1.0f, 0); },
         0.4f},
        {"wheel down, Shift", 0.3f,
         [](EditorGesture& t) { t.frame()->onWheel(centreOf(7), -1.0f, kShift); }, 0.29f},
        {"wheel past the top", 0.95f,
         [](EditorGesture& t) { t.frame()->onWheel(centreOf(7), 1.0f, 0); }, 1.0f},
        {"wheel up from NaN", kNaN,
         [](EditorGesture& t) { t.frame()->onWheel(centreOf(7), 1.0f, 0); }, 0.1f},
        {"arrow up", 0.3f,
         [](EditorGesture& t) {
             // Keys go to the knob under the mouse, so the pointer has to be moved there first.
             t.frame()->onMouseMoved(centreOf(7), 0);
             EXPECT_TRUE(t.synth->vstEditor()->onKeyDown(0, kVKeyUp, 0));
         },
         0.4f},
        {"arrow left, Shift", 0.3f,
         [](EditorGesture& t) {
             t.frame()->onMouseMoved(centreOf(7), 0);
             EXPECT_TRUE(t.synth->vstEditor()->onKeyDown(0, kVKeyLeft, kModifierShift));
         },
         0.29f},
        {"arrow right", 0.3f,
         [](EditorGesture& t) {
             t.frame()->onMouseMoved(centreOf(7), 0);
             EXPECT_TRUE(t.synth->vstEditor()->onKeyDown(0, kVKeyRight, 0));
         },
         0.4f},
        {"arrow down", 0.3f,
         [](EditorGesture& t) {
             t.frame()->onMouseMoved(centreOf(7), 0);
             EXPECT_TRUE(t.synth->vstEditor()->onKeyDown(0, kVKeyDown, 0));
         },
         0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        synth->setParameter(7, c.start);
        host.clear();
        c.act(*this);
        EXPECT_NEAR(synth->values[7], c.expected, 1e-5f);
        expectOneGesture(7);
    }
}

// A false result tells the host that the key is still its own to handle. It is expected both for
// an arrow key with no knob under the mouse and for a character key over a knob.
TEST_F(EditorGesture, KeysAwayFromAKnobAreNotUsed) {
    frame()->onMouseMoved({2, 2}, 0);
    EXPECT_FALSE(synth->vstEditor()->onKeyDown(0, kVKeyUp, 0));
    frame()->onMouseMoved(centreOf(7), 0);
    EXPECT_FALSE(synth->vstEditor()->onKeyDown('a', 0, 0));
    EXPECT_EQ(host.countOf(audioMasterBeginEdit), 0);
}

TEST_F(EditorGesture, SwitchClicksSendExactlyOneAndZeroAfterShowingTheNewState) {
    CPixelBuffer switchBitmap;
    loadBitmapResource(130, switchBitmap);
    bool shownBeforeTold = false;
    // Runs while the synth is being told of the change, so it sees the picture as it is at that
    // moment. No idle comes between click and check, so the switch has to draw itself before it
    // reports. The lambda refers to locals of this test and must not be called after it ends.
    synth->onSetParameter = [&](int index, float value) {
        if (index == 25)
            shownBeforeTold =
                showsBitmap(picture(), placeOf(25), switchBitmap, {0, value == 0.0f ? 0 : 18});
    };
    synth->setParameter(25, 0.2f); // shows Off
    editor()->idle();
    for (float expected : {1.0f, 0.0f}) {
        host.clear();
        // Cleared for each click, so that an earlier result cannot pass for this one.
        shownBeforeTold = false;
        frame()->onMouseDown(centreOf(25), kLButton);
        frame()->onMouseUp(centreOf(25), 0);
        EXPECT_EQ(synth->values[25], expected);
        EXPECT_EQ(lastAutomated(), expected);
        EXPECT_TRUE(shownBeforeTold) << expected;
        expectOneGesture(25);
    }
}

// The host's record was cleared after opening, so a single call of any kind from these events
// fails the test.
TEST_F(EditorGesture, LabelsAndTheBackgroundIgnoreTheMouse) {
    CRect label = editor()->getLabel(0)->getViewSize();
    frame()->onMouseDown({label.left + 5, label.top + 5}, kLButton);
    frame()->onMouseUp({label.left + 5, label.top + 5}, 0);
    frame()->onMouseDown({100, 60}, kLButton);
    frame()->onMouseUp({100, 60}, 0);
    frame()->onWheel({100, 60}, 1.0f, 0);
    EXPECT_TRUE(host.calls().empty());
}

// Losing the mouse has to send the end edit that no release will send now, while the value reached
// so far, 0.5, stays.
TEST_F(EditorGesture, LosingTheMouseMidDragEndsTheGesture) {
    synth->setParameter(6, 0.0f);
    host.clear();
    frame()->onMouseDown(centreOf(6), kLButton);
    frame()->onMouseMoved({centreOf(6).x, centreOf(6).y - 100}, kLButton);
    frame()->onMouseLost();
    EXPECT_NEAR(synth->values[6], 0.5f, 1e-5f);
    expectOneGesture(6);
    // If the knob still followed the mouse, 200 pixels up would take it to 1.0.
    frame()->onMouseMoved({centreOf(6).x, centreOf(6).y - 200}, kLButton);
    EXPECT_NEAR(synth->values[6], 0.5f, 1e-5f) << "no control follows the mouse any more";
}
