// The editor's layout, the one source of it: where each parameter's control stands, whether it
// is a knob or an on/off switch, and the caption the background prints over it, in the order
// the controls are created. The editor builds its window from this table; draw_bitmaps.py
// reads control_layout.cpp and the sizes below to draw the background, so each row there keeps
// the form knob(parameter, left, top, "caption") or onOff(...) on a line of its own.
#pragma once

#include "gui/geometry.h"

// Sizes at 1x, in window pixels; at a larger scale every one grows by its factor.
constexpr int kEditorWidth = 868; // the window, and the background picture
constexpr int kEditorHeight = 444;
constexpr int kKnobSize = 48;    // a knob and each frame of the knob strip are square
constexpr int kKnobFrames = 270; // frames of the knob strip, from the minimum to the maximum
constexpr int kSwitchWidth = 48;
constexpr int kSwitchHeight = 18; // each of the switch bitmap's two frames

struct ControlPlace {
    int parameter;
    bool isSwitch;
    CRect rect;          // window pixels, right and bottom exclusive
    const char* caption; // printed over the control in the background
};

constexpr int kNumEditorParameters = 64;
constexpr int kNumControlPlaces = 64;
extern const ControlPlace kControlPlaces[kNumControlPlaces];

// The on/off parameters, those the table gives a switch (8, 17, 18, 24, 25, 31, 32 and 46).
// This decides each control's kind and how the editor passes its values on.
bool isSwitchParameter(int index);

// A knob's value label: 2 pixels in from each side, 2 pixels below the knob, 14 pixels high.
inline CRect labelRectOf(const CRect& knob) {
    return {knob.left + 2, knob.top + 50, knob.right - 2, knob.top + 64};
}
