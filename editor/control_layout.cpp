/*
 * Holds the table of the editor's 64 controls and answers from it whether a parameter is a switch.
 * Two constexpr helpers turn a top-left corner into a full rectangle, so a row states only what
 * differs between controls. The editor walks the rows to create its views and files each view
 * under the row's parameter number.
 */
#include "editor/control_layout.h"

namespace {

// A knob at (512, 40) covers x 512 to 560 and y 40 to 88. The right edge is exclusive, so a
// neighbour placed at 560 touches it without overlapping.
constexpr ControlPlace knob(int parameter, int left, int top, const char* caption) {
    return {parameter, false, {left, top, left + kKnobSize, top + kKnobSize}, caption};
}

constexpr ControlPlace onOff(int parameter, int left, int top, const char* caption) {
    return {parameter, true, {left, top, left + kSwitchWidth, top + kSwitchHeight}, caption};
}

} // namespace

// Each parameter from 0 to 63 may stand in one row only, since the editor keeps one pointer per
// index and a second row would overwrite the first. A missing row would still compile and leave an
// empty entry that claims parameter 0. The lowest knobs start at 370 and their labels end at 434,
// inside the height of 444.
const ControlPlace kControlPlaces[kNumControlPlaces] = {
    // Mixer, Filter, Tuning
    knob(0, 260, 40, "Volume"),
    knob(1, 308, 40, "Panning"),
    knob(16, 356, 40, "Osc #1"),
    knob(23, 404, 40, "Osc #2"),
    knob(30, 452, 40, "Osc #3"),
    knob(4, 512, 40, "Type"),
    knob(5, 560, 40, "Mode"),
    knob(6, 608, 40, "Cutoff"),
    knob(7, 656, 40, "Resonance"),
    knob(63, 704, 40, "Parameter"),
    knob(2, 764, 40, "Coarse"),
    knob(3, 812, 40, "Fine"),
    // Oscillators 1 to 3
    knob(12, 8, 150, "Coarse"),
    knob(13, 56, 150, "Fine"),
    knob(14, 104, 150, "Waveform"),
    knob(15, 152, 150, "Pulsewidth"),
    onOff(17, 200, 150, "Ring"),
    onOff(18, 200, 198, "Sync"),
    knob(19, 260, 150, "Coarse"),
    knob(20, 308, 150, "Fine"),
    knob(21, 356, 150, "Waveform"),
    knob(22, 404, 150, "Pulsewidth"),
    onOff(24, 452, 150, "Ring"),
    onOff(25, 452, 198, "Sync"),
    knob(26, 512, 150, "Coarse"),
    knob(27, 560, 150, "Fine"),
    knob(28, 608, 150, "Waveform"),
    knob(29, 656, 150, "Pulsewidth"),
    onOff(31, 704, 150, "Ring"),
    onOff(32, 704, 198, "Sync"),
    // Amplifier and modulation envelopes
    knob(33, 8, 260, "Attack"),
    knob(34, 56, 260, "Hold"),
    knob(35, 104, 260, "Decay"),
    knob(36, 152, 260, "Sustain"),
    knob(37, 200, 260, "Release"),
    knob(38, 260, 260, "Attack"),
    knob(39, 308, 260, "Hold"),
    knob(40, 356, 260, "Decay"),
    knob(41, 404, 260, "Sustain"),
    knob(42, 452, 260, "Release"),
    // Glide, Arpeggio
    onOff(8, 764, 150, "State"),
    knob(9, 812, 150, "Speed"),
    knob(10, 764, 260, "Mode"),
    knob(11, 812, 260, "Speed"),
    // Modulation slots 1 to 4
    knob(47, 8, 370, "Source"),
    knob(48, 56, 370, "Destination"),
    knob(49, 104, 370, "Amount"),
    knob(50, 152, 370, "Multiply"),
    knob(51, 228, 370, "Source"),
    knob(52, 276, 370, "Destination"),
    knob(53, 324, 370, "Amount"),
    knob(54, 372, 370, "Multiply"),
    knob(55, 448, 370, "Source"),
    knob(56, 496, 370, "Destination"),
    knob(57, 544, 370, "Amount"),
    knob(58, 592, 370, "Multiply"),
    knob(59, 668, 370, "Source"),
    knob(60, 716, 370, "Destination"),
    knob(61, 764, 370, "Amount"),
    knob(62, 812, 370, "Multiply"),
    // LFO
    knob(43, 532, 260, "Speed"),
    knob(44, 580, 260, "Waveform"),
    knob(45, 628, 260, "Pulsewidth"),
    onOff(46, 676, 260, "Trigger"),
};

bool isSwitchParameter(int index) {
    // A linear search, because rows follow the screen and not the parameter numbers. An index
    // without a row counts as no switch.
    for (const ControlPlace& place : kControlPlaces)
        if (place.parameter == index)
            return place.isSwitch;
    return false;
}
