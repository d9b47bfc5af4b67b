// The editor on an edit controller of its own, without any plug-in format: everything the user
// does reaches the controller, and everything the controller reports reaches the controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/label.h"
#include "editor/tavorn_editor.h"
#include "gui/frame.h"
#include "vst/tavorn_vst.h"
#include "vst/vst_edit_controller.h"

#include <xmmintrin.h>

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

// The editor's calls arrive on the host's window thread in whatever mode the host runs there;
// a host rounding toward zero must get the same records and texts as one rounding to nearest.
TEST(VstEditController, ConvertsValuesInThePluginsOwnFloatingPointMode) {
    constexpr unsigned kRoundTowardZero = 0x6000;
    constexpr unsigned kRoundingBits = 0x6000;
    const auto editEverything = [](unsigned rounding, std::string& texts,
                                   std::vector<float>& readings) {
        CTavornVst synth(nullptr);
        CVstEditController controller(synth);
        float values[9];
        for (int step = 1; step < 10; ++step)
            values[step - 1] = static_cast<float>(step) * 0.1037f; // before the host's mode
        const unsigned saved = _mm_getcsr();
        _mm_setcsr((saved & ~kRoundingBits) | rounding);
        char text[CEditController::kDisplaySize] = {};
        for (int index = 0; index < 64; ++index)
            for (float value : values) {
                controller.setValue(index, value);
                controller.getDisplay(index, text);
                texts += text;
                readings.push_back(controller.getValue(index));
            }
        _mm_setcsr(saved);
        void* data = nullptr;
        const VstInt32 size = synth.getChunk(&data, true);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    };
    std::string nearestTexts, towardZeroTexts;
    std::vector<float> nearestReadings, towardZeroReadings;
    const std::vector<unsigned char> nearest = editEverything(0, nearestTexts, nearestReadings);
    const std::vector<unsigned char> towardZero =
        editEverything(kRoundTowardZero, towardZeroTexts, towardZeroReadings);
    EXPECT_EQ(nearest, towardZero);
    EXPECT_EQ(nearestTexts, towardZeroTexts);
    EXPECT_EQ(nearestReadings, towardZeroReadings);
}
