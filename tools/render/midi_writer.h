// Builds Standard MIDI Files: format 0 for one track, format 1 for several. Events of a track
// are written in tick order (events at the same tick in the order they were added), with
// running status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMidiFileWriter {
public:
    explicit CMidiFileWriter(int ticksPerQuarter);

    // Starts a new track and returns its number.
    int addTrack(const std::string& name = "");
    void message(int track, uint64_t tick, uint8_t status, uint8_t data1, uint8_t data2 = 0);
    void tempo(int track, uint64_t tick, double beatsPerMinute);
    void timeSignature(int track, uint64_t tick, int numerator, int denominator);

    std::vector<uint8_t> bytes() const;
    int ticksPerQuarter() const { return division; }

private:
    struct CEvent {
        uint64_t tick;
        std::vector<uint8_t> data; // status byte first; meta events start with 0xFF
    };
    std::vector<uint8_t> trackBytes(const std::vector<CEvent>& events) const;

    int division;
    std::vector<std::vector<CEvent>> tracks;
};
