// A VstEvents list of MIDI events with room fixed at construction: filling, clearing and handing
// it to effProcessEvents never allocate, so a host can use it on its audio thread.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "vst/aeffect.h"

class CMidiEventList {
public:
    explicit CMidiEventList(size_t capacity)
        : storage(capacity), header(sizeof(VstEvents) + capacity * sizeof(VstEvent*)) {}

    void clear() { list()->numEvents = 0; }
    // False when the list is full.
    bool add(VstInt32 deltaFrames, unsigned char status, unsigned char data1, unsigned char data2) {
        VstEvents* events = list();
        size_t n = (size_t)events->numEvents;
        if (n >= storage.size())
            return false;
        VstMidiEvent& event = storage[n];
        std::memset(&event, 0, sizeof(event));
        event.type = kVstMidiType;
        event.byteSize = (VstInt32)sizeof(VstMidiEvent);
        event.deltaFrames = deltaFrames;
        event.midiData[0] = (char)status;
        event.midiData[1] = (char)data1;
        event.midiData[2] = (char)data2;
        events->events[n] = reinterpret_cast<VstEvent*>(&event);
        events->numEvents = (VstInt32)(n + 1);
        return true;
    }
    size_t size() const { return (size_t)list()->numEvents; }
    VstEvents* list() { return reinterpret_cast<VstEvents*>(header.data()); }
    const VstEvents* list() const { return reinterpret_cast<const VstEvents*>(header.data()); }

private:
    std::vector<VstMidiEvent> storage;
    // VstEvents declares two event pointers; room for the rest follows it.
    std::vector<unsigned char> header;
};
