// The editor on an edit controller of its own, without any plug-in format: everything the user
// does reaches the controller, and everything the controller reports reaches the controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/label.h"
#include "editor/tavorn_editor.h"
#include "gui/frame.h"

namespace {

// Holds 64 values, hands each change back as a plug-in does, and records what it was asked.
class CRecordingController : public CEditController {
public:
    float getValue(int index) override { return values[index]; }
    void setValue(int index, float value) override {
        calls.push_back("set " + std::to_string(index) + " " + std::to_string(value));
        change(index, value);
    }
    void getDisplay(int index, char* text) override {
        std::snprintf(text, kDisplaySize, "v%.2f", values[index]);
    }
    void beginGesture(int index) override { calls.push_back("begin " + std::to_string(index)); }
    void endGesture(int index) override { calls.push_back("end " + std::to_string(index)); }

    // A change made elsewhere (a host, automation).
    void change(int index, float value) {
        values[index] = value;
        notifyChanged(index, value);
    }

    float values[64] = {};
    std::vector<std::string> calls;
};

} // namespace

TEST(EditorOnAController, TalksToTheControllerAloneAndListensOnlyWhileOpen) {
    CRecordingController controller;
    controller.values[6] = 0.5f;
    CTavornEditor editor(controller);
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(1))); // offscreen
    editor.idle();
    EXPECT_STREQ(editor.getLabel(6)->getText(), "v0.50");

    controller.change(3, 1.0f);
    EXPECT_EQ(editor.getKnob(3)->getValue(), 1.0f);
    EXPECT_STREQ(editor.getLabel(3)->getText(), "v1.00");

    CRect knob = editor.getKnob(6)->getViewSize();
    CPoint centre{(knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2};
    editor.getFrame()->onMouseDown(centre, kLButton);
    editor.getFrame()->onMouseUp({centre.x, centre.y - 50}, 0);
    EXPECT_EQ(controller.calls,
              (std::vector<std::string>{"begin 6", "set 6 " + std::to_string(0.75f), "end 6"}));
    EXPECT_STREQ(editor.getLabel(6)->getText(), "v0.75");

    editor.close();
    controller.change(3, 0.0f); // no listener any more
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(1)));
    EXPECT_EQ(editor.getKnob(3)->getValue(), 0.0f) << "read afresh at open";
    editor.close();
}
