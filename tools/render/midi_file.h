// Standard MIDI Files of format 0 and 1: every track merged into one list of channel messages in
// time order, plus the tempo and time-signature maps. Hostile files are refused with a clear
// reason: every length is checked against the data, variable-length numbers are limited to the
// four bytes the format allows, and nothing is allocated from a size field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One channel message (note, controller, program change, pressure, pitch bend).
struct CMidiMessage {
    uint64_t tick;
    uint8_t status;
    uint8_t data1;
    uint8_t data2; // 0 for the one-byte messages
};

struct CTempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

struct CTimeSignature {
    uint64_t tick;
    int32_t numerator;
    int32_t denominator;
};

struct CMidiSong {
    int format = 0;
    int trackCount = 0;
    // Ticks per quarter note, or 0 for SMPTE time (then ticksPerSecond holds the rate).
    int ticksPerQuarter = 0;
    double ticksPerSecond = 0.0;
    std::vector<CMidiMessage> messages; // by tick; same tick in track, then file order
    std::vector<CTempoChange> tempos;   // by tick
    std::vector<CTimeSignature> signatures;
    uint64_t endTick = 0; // the latest tick of any event, end-of-track included
};

class CMidiFileReader {
public:
    // Parses the bytes of a file; throws CRenderError (kExitBadMidi) naming fileName and the
    // problem.
    static CMidiSong parse(const std::vector<uint8_t>& bytes, const std::string& fileName);
};
