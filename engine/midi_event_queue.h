// MIDI events waiting for the render loop, in arrival order, with the frame offset at which
// each is due. A ring of 4096 entries holds at most 4095 events; a full ring drops new ones.
#pragma once

#include <cstdint>

class MidiEventQueue {
public:
    static constexpr int32_t kCapacity = 4096;
    static constexpr int32_t kMask = kCapacity - 1;

    bool empty() const { return readIndex == writeIndex; }
    bool full() const { return ((writeIndex + 1) & kMask) == readIndex; }
    int32_t size() const { return (writeIndex - readIndex) & kMask; }

    // Appends an event; returns false and keeps the waiting events when the ring is full.
    bool push(int32_t eventStatus, int32_t eventData1, int32_t eventData2, int32_t eventOffset) {
        if (full())
            return false;
        status[writeIndex] = eventStatus;
        data1[writeIndex] = eventData1;
        data2[writeIndex] = eventData2;
        offset[writeIndex] = eventOffset;
        writeIndex = (writeIndex + 1) & kMask;
        return true;
    }

    // The oldest waiting event; only valid while the queue is not empty.
    int32_t frontStatus() const { return status[readIndex]; }
    int32_t frontData1() const { return data1[readIndex]; }
    int32_t frontData2() const { return data2[readIndex]; }
    int32_t frontOffset() const { return offset[readIndex]; }
    void pop() { readIndex = (readIndex + 1) & kMask; }

private:
    int32_t status[kCapacity] = {}; // status byte; only its upper four bits are used
    int32_t data1[kCapacity] = {};  // first data byte & 0x7F
    int32_t data2[kCapacity] = {};  // second data byte & 0x7F
    int32_t offset[kCapacity] = {}; // sample index within the block at which the event is due
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
};
