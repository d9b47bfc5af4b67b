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

// The on/off parameters: 8, 17, 18, 24, 25, 31, 32 and 46. This one list decides each control's
// kind in the layout and how the editor passes its values on.
constexpr bool isSwitchParameter(int index) {
    switch (index) {
    case 8:
    case 17:
    case 18:
    case 24:
    case 25:
    case 31:
    case 32:
    case 46:
        return true;
    default:
        return false;
    }
}

// A knob's value label: 2 pixels in from each side, 2 pixels below the knob, 14 pixels high.
inline CRect labelRectOf(const CRect& knob) {
    return {knob.left + 2, knob.top + 50, knob.right - 2, knob.top + 64};
}
