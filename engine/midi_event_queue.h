// MIDI events waiting for the render loop, in arrival order, with the frame offset at which
// each is due. A ring of 4096 entries holds at most 4095 events; a full ring drops new ones.
// Each entry keeps the three MIDI bytes as bytes beside its 32-bit offset: 8 bytes, not 16.
#pragma once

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
        Entry& entry = entries[writeIndex];
        entry.offset = eventOffset;
        entry.status = static_cast<uint8_t>(eventStatus);
        entry.data1 = static_cast<uint8_t>(eventData1);
        entry.data2 = static_cast<uint8_t>(eventData2);
        writeIndex = (writeIndex + 1) & kMask;
        return true;
    }

    // The oldest waiting event; only valid while the queue is not empty.
    int32_t frontStatus() const { return entries[readIndex].status; }
    int32_t frontData1() const { return entries[readIndex].data1; }
    int32_t frontData2() const { return entries[readIndex].data2; }
    int32_t frontOffset() const { return entries[readIndex].offset; }
    void pop() { readIndex = (readIndex + 1) & kMask; }

private:
    struct Entry {
        int32_t offset = 0; // sample index within the block at which the event is due
        uint8_t status = 0; // status byte; only its upper four bits are used
        uint8_t data1 = 0;  // first data byte & 0x7F
        uint8_t data2 = 0;  // second data byte & 0x7F
    };
    Entry entries[kCapacity];
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
};
