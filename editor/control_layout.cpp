#include "editor/control_layout.h"

namespace {

constexpr int kKnobSize = 48;
constexpr int kSwitchWidth = 48;
constexpr int kSwitchHeight = 18;

constexpr ControlPlace knob(int parameter, int left, int top) {
    return {parameter, false, {left, top, left + kKnobSize, top + kKnobSize}};
}
constexpr ControlPlace onOff(int parameter, int left, int top) {
    return {parameter, true, {left, top, left + kSwitchWidth, top + kSwitchHeight}};
}

} // namespace

const ControlPlace kControlPlaces[kNumControlPlaces] = {
    // Mixer, Filter, Tuning
    knob(0, 260, 40),
    knob(1, 308, 40),
    knob(16, 356, 40),
    knob(23, 404, 40),
    knob(30, 452, 40),
    knob(4, 512, 40),
    knob(5, 560, 40),
    knob(6, 608, 40),
    knob(7, 656, 40),
    knob(63, 704, 40),
    knob(2, 764, 40),
    knob(3, 812, 40),
    // Oscillators 1 to 3
    knob(12, 8, 150),
    knob(13, 56, 150),
    knob(14, 104, 150),
    knob(15, 152, 150),
    onOff(17, 200, 150),
    onOff(18, 200, 198),
    knob(19, 260, 150),
    knob(20, 308, 150),
    knob(21, 356, 150),
    knob(22, 404, 150),
    onOff(24, 452, 150),
    onOff(25, 452, 198),
    knob(26, 512, 150),
    knob(27, 560, 150),
    knob(28, 608, 150),
    knob(29, 656, 150),
    onOff(31, 704, 150),
    onOff(32, 704, 198),
    // Amplifier and modulation envelopes
    knob(33, 8, 260),
    knob(34, 56, 260),
    knob(35, 104, 260),
    knob(36, 152, 260),
    knob(37, 200, 260),
    knob(38, 260, 260),
    knob(39, 308, 260),
    knob(40, 356, 260),
    knob(41, 404, 260),
    knob(42, 452, 260),
    // Glide, Arpeggio
    onOff(8, 764, 150),
    knob(9, 812, 150),
    knob(10, 764, 260),
    knob(11, 812, 260),
    // Modulation slots 1 to 4
    knob(47, 8, 370),
    knob(48, 56, 370),
    knob(49, 104, 370),
    knob(50, 152, 370),
    knob(51, 228, 370),
    knob(52, 276, 370),
    knob(53, 324, 370),
    knob(54, 372, 370),
    knob(55, 448, 370),
    knob(56, 496, 370),
    knob(57, 544, 370),
    knob(58, 592, 370),
    knob(59, 668, 370),
    knob(60, 716, 370),
    knob(61, 764, 370),
    knob(62, 812, 370),
    // LFO
    knob(43, 532, 260),
    knob(44, 580, 260),
    knob(45, 628, 260),
    onOff(46, 676, 260),
};

bool isSwitchParameter(int index) {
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
