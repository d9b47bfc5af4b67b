// Hands one MIDI message to a synth as a host's processEvents would, due at the next block's
// first sample.
#pragma once

#include "vst/tavorn_vst.h"

inline void queueMidi(CTavornVst& synth, int status, int data1, int data2) {
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof event;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&event);
    synth.processEvents(&list);
}
