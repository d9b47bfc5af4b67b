// What the plug-in model reports to the format adapter that owns it, from the thread that made
// the change (the audio thread for MIDI controllers and program changes).
#pragma once

#include <cstdint>

class IPluginListener {
public:
    // A parameter was set to value (the value as given), by the host, a controller or a chunk.
    virtual void parameterChanged(int32_t index, float value) = 0;
    // A MIDI controller set the parameter: the host should record it as automation.
    virtual void parameterAutomated(int32_t index, float value) = 0;
    // A program was applied: every parameter may have changed.
    virtual void programLoaded() = 0;

protected:
    ~IPluginListener() = default;
};
