// Where each parameter's control stands in the editor window, in the order the controls are
// created, and which parameters are on/off switches.
#pragma once

#include "gui/geometry.h"

struct ControlPlace {
    int parameter;
    bool isSwitch;
    CRect rect; // window pixels, right and bottom exclusive
};

constexpr int kNumEditorParameters = 64;
constexpr int kNumControlPlaces = 64;
extern const ControlPlace kControlPlaces[kNumControlPlaces];

// The on/off parameters: 8, 17, 18, 24, 25, 31, 32 and 46.
bool isSwitchParameter(int index);

// A knob's value label: 2 pixels in from each side, 2 pixels below the knob, 14 pixels high.
inline CRect labelRectOf(const CRect& knob) {
    return {knob.left + 2, knob.top + 50, knob.right - 2, knob.top + 64};
}
