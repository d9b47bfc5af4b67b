// A MIDI message in 16 bits, holding what the engine reads of it. The channel (the status
// byte's lower four bits) is not kept: every channel is handled alike. Note-off, note-on and
// control change keep both data bytes; every other status keeps its upper four bits and the
// first data byte (a program number, a pressure), its second data byte reading 0.
//
//   bits 15..14  0: other status   1: note-off   2: note-on   3: control change
//   tag 1 to 3   bits 13..7 first data byte, bits 6..0 second data byte
//   tag 0        bits 10..7 status >> 4,       bits 6..0 first data byte
#pragma once

#include <cstdint>

struct PackedMidiMessage {
    static uint16_t pack(int32_t status, int32_t data1, int32_t data2) {
        const uint32_t kind = static_cast<uint32_t>(status) & 0xF0u;
        const uint32_t first = static_cast<uint32_t>(data1) & 0x7Fu;
        const uint32_t second = static_cast<uint32_t>(data2) & 0x7Fu;
        for (uint32_t tag = 1; tag < 4; ++tag)
            if (kind == kTaggedStatus[tag])
                return static_cast<uint16_t>((tag << 14) | (first << 7) | second);
        return static_cast<uint16_t>(((kind >> 4) << 7) | first);
    }

    // The status byte on channel 1 (only its upper four bits carry meaning).
    static int32_t status(uint16_t message) {
        const uint32_t tag = message >> 14;
        return static_cast<int32_t>(tag != 0 ? kTaggedStatus[tag] : ((message >> 7) & 0xFu) << 4);
    }
    static int32_t data1(uint16_t message) {
        return (message >> 14) != 0 ? (message >> 7) & 0x7F : message & 0x7F;
    }
    static int32_t data2(uint16_t message) { return (message >> 14) != 0 ? message & 0x7F : 0; }

private:
    static constexpr uint32_t kTaggedStatus[4] = {0, 0x80, 0x90, 0xB0};
};
