#include "editor/control_layout.h"

namespace {

constexpr int kKnobSize = 48;
constexpr int kSwitchWidth = 48;
constexpr int kSwitchHeight = 18;

// A knob or, for a switch parameter, a switch with its top left corner at left, top.
constexpr ControlPlace place(int parameter, int left, int top) {
    if (isSwitchParameter(parameter))
        return {parameter, true, {left, top, left + kSwitchWidth, top + kSwitchHeight}};
    return {parameter, false, {left, top, left + kKnobSize, top + kKnobSize}};
}

} // namespace

const ControlPlace kControlPlaces[kNumControlPlaces] = {
    // Mixer, Filter, Tuning
    place(0, 260, 40),
    place(1, 308, 40),
    place(16, 356, 40),
    place(23, 404, 40),
    place(30, 452, 40),
    place(4, 512, 40),
    place(5, 560, 40),
    place(6, 608, 40),
    place(7, 656, 40),
    place(63, 704, 40),
    place(2, 764, 40),
    place(3, 812, 40),
    // Oscillators 1 to 3
    place(12, 8, 150),
    place(13, 56, 150),
    place(14, 104, 150),
    place(15, 152, 150),
    place(17, 200, 150),
    place(18, 200, 198),
    place(19, 260, 150),
    place(20, 308, 150),
    place(21, 356, 150),
    place(22, 404, 150),
    place(24, 452, 150),
    place(25, 452, 198),
    place(26, 512, 150),
    place(27, 560, 150),
    place(28, 608, 150),
    place(29, 656, 150),
    place(31, 704, 150),
    place(32, 704, 198),
    // Amplifier and modulation envelopes
    place(33, 8, 260),
    place(34, 56, 260),
    place(35, 104, 260),
    place(36, 152, 260),
    place(37, 200, 260),
    place(38, 260, 260),
    place(39, 308, 260),
    place(40, 356, 260),
    place(41, 404, 260),
    place(42, 452, 260),
    // Glide, Arpeggio
    place(8, 764, 150),
    place(9, 812, 150),
    place(10, 764, 260),
    place(11, 812, 260),
    // Modulation slots 1 to 4
    place(47, 8, 370),
    place(48, 56, 370),
    place(49, 104, 370),
    place(50, 152, 370),
    place(51, 228, 370),
    place(52, 276, 370),
    place(53, 324, 370),
    place(54, 372, 370),
    place(55, 448, 370),
    place(56, 496, 370),
    place(57, 544, 370),
    place(58, 592, 370),
    place(59, 668, 370),
    place(60, 716, 370),
    place(61, 764, 370),
    place(62, 812, 370),
    // LFO
    place(43, 532, 260),
    place(44, 580, 260),
    place(45, 628, 260),
    place(46, 676, 260),
};
