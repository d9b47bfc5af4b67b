// Converts MIDI ticks to seconds and sample frames through a song's tempo changes, and gives the
// musical position (quarter notes, tempo, bar) at a time for the host's transport record.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/render/midi_file.h"

struct CMusicalPosition {
    double quarters;   // quarter notes since the start
    double tempo;      // beats (quarter notes) per minute
    double barStart;   // quarter notes at the start of the current bar
    int32_t numerator; // time signature
    int32_t denominator;
};

class CTempoMap {
public:
    static constexpr uint32_t kDefaultMicrosPerQuarter = 500000; // 120 BPM until told otherwise

    explicit CTempoMap(const CMidiSong& song);

    double secondsAt(uint64_t tick) const;
    // The sample frame of a tick at a rate, rounded to the nearest frame.
    int64_t frameAt(uint64_t tick, double sampleRate) const;
    CMusicalPosition positionAt(double seconds) const;

private:
    // A stretch of constant tempo.
    struct CSegment {
        uint64_t tick;
        double seconds;
        double quarters;
        double secondsPerTick;
        double quartersPerSecond;
    };
    struct CMeter {
        double quarters;
        double barStart; // quarters at a bar line at or before this change
        int32_t numerator;
        int32_t denominator;
    };

    const CSegment& segmentAtTick(uint64_t tick) const;
    double quartersAtTick(uint64_t tick) const;

    std::vector<CSegment> segments;
    std::vector<CMeter> meters;
};
