// MIDI events waiting for the render loop, in arrival order, with the frame offset at which
// each is due. A ring of 4096 entries holds at most 4095 events; a full ring drops new ones.
// Offsets and messages sit in two arrays, so no entry carries padding: 6 bytes an event.
#pragma once

#include "engine/packed_midi_message.h"

#include <cstdint>

class MidiEventQueue {
public:
    static constexpr int32_t kCapacity = 4096;
    static constexpr int32_t kMask = kCapacity - 1;

    bool empty() const { return readIndex == writeIndex; }
    bool full() const { return ((writeIndex + 1) & kMask) == readIndex; }
    int32_t size() const { return (writeIndex - readIndex) & kMask; }

    // Appends an event of MIDI bytes (0..255 each); returns false and keeps the waiting events
    // when the ring is full.
    bool push(int32_t eventStatus, int32_t eventData1, int32_t eventData2, int32_t eventOffset) {
        if (full())
            return false;
        offsets[writeIndex] = eventOffset;
        messages[writeIndex] = PackedMidiMessage::pack(eventStatus, eventData1, eventData2);
        writeIndex = (writeIndex + 1) & kMask;
        return true;
    }

    // The oldest waiting event; only valid while the queue is not empty.
    int32_t frontStatus() const { return PackedMidiMessage::status(messages[readIndex]); }
    int32_t frontData1() const { return PackedMidiMessage::data1(messages[readIndex]); }
    int32_t frontData2() const { return PackedMidiMessage::data2(messages[readIndex]); }
    int32_t frontOffset() const { return offsets[readIndex]; }
    void pop() { readIndex = (readIndex + 1) & kMask; }

private:
    // Every 32 bits of the offset are kept: a block may be of any length, and an offset is
    // compared with the sample index of the block that takes the event.
    int32_t offsets[kCapacity] = {};
    uint16_t messages[kCapacity] = {};
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
};
