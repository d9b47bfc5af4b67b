// What the engine reports upward while it renders, on the audio thread, at the sample where it
// happens: a MIDI controller moved, a program change was asked for.
#pragma once

#include <cstdint>

class IEngineListener {
public:
    // controller 0..127 took value 0..127 (after the engine's own use of it).
    virtual void controllerMoved(int32_t controller, int32_t value) = 0;
    // A MIDI program change asked for program 0..127.
    virtual void programChangeRequested(int32_t program) = 0;

protected:
    ~IEngineListener() = default;
};
