// The MIDI controllers that move a parameter, beside the parameter table they point into.
// Controller 1 (the modulation source), 65's glide ending and 123 (all notes off) act in the
// engine itself; 65 also moves the glide switch.
#pragma once

#include <cstdint>

struct ControllerMapping {
    int32_t controller;
    int32_t parameter; // index into the parameter table
    bool isSwitch;     // on for any value above 0; otherwise value / 127
};

inline constexpr ControllerMapping kControllerMap[] = {
    {5, 9, false},   // G.Speed
    {7, 0, false},   // Volume
    {8, 1, false},   // Panning
    {65, 8, true},   // G.Mode
    {75, 6, false},  // Cutoff
    {76, 7, false},  // Q
    {80, 49, false}, // M1 Amnt.
    {81, 53, false}, // M2 Amnt.
    {82, 57, false}, // M3 Amnt.
    {83, 61, false}, // M4 Amnt.
};

// The mapping of a controller, or nullptr for one that moves no parameter.
inline const ControllerMapping* findControllerMapping(int32_t controller) {
    for (const ControllerMapping& mapping : kControllerMap)
        if (mapping.controller == controller)
            return &mapping;
    return nullptr;
}

// The normalised parameter value a controller value 0..127 gives.
inline float controllerParameterValue(const ControllerMapping& mapping, int32_t value) {
    if (mapping.isSwitch)
        return value > 0 ? 1.0f : 0.0f;
    return static_cast<float>(value) / 127.0f;
}
