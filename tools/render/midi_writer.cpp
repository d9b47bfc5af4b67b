/*
 * Collects MIDI events per track and turns them into the bytes of a Standard MIDI File. addTrack()
 * must come first, as the index it returns is what the other calls take, unchecked. Events wait
 * with absolute ticks and may be added in any time order; bytes() sorts them and converts ticks to
 * deltas. It works on copies, so it can be called again after more events are added.
 */
#include "tools/render/midi_writer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tools/render/big_endian.h"

namespace {

// Splits the value into 7-bit groups, lowest first, then writes them in reverse with the top bit
// set on all but the last. 200 gives the groups 48, 01 and the bytes 81 48. The do loop makes 0 a
// single 00 byte.
void appendQuantity(std::vector<uint8_t>& out, uint64_t value) {
    uint8_t groups[10];
    int count = 0;
    do {
        groups[count++] = (uint8_t)(value & 0x7F);
        value >>= 7;
    } while (value && count < 10);
    while (count-- > 0)
        out.push_back((uint8_t)(groups[count] | (count ? 0x80 : 0)));
}

} // namespace

CMidiFileWriter::CMidiFileWriter(int ticksPerQuarter) : division(ticksPerQuarter) {}

int CMidiFileWriter::addTrack(const std::string& name) {
    tracks.emplace_back();
    if (!name.empty()) {
        std::vector<uint8_t> data{0xFF, 0x03};
        appendQuantity(data, name.size());
        data.insert(data.end(), name.begin(), name.end());
        // Added at tick 0 before any other event of the track, so the stable sort keeps the name
        // in front.
        tracks.back().push_back({0, data});
    }
    return (int)tracks.size() - 1;
}

void CMidiFileWriter::message(int track, uint64_t tick, uint8_t status, uint8_t data1,
                              uint8_t data2) {
    // Data bytes are cut to 7 bits, since a set top bit would read as a new status. The status is
    // stored as given.
    std::vector<uint8_t> data{status, (uint8_t)(data1 & 0x7F)};
    uint8_t kind = status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0)
        data.push_back(data2 & 0x7F);
    tracks[(size_t)track].push_back({tick, data});
}

void CMidiFileWriter::tempo(int track, uint64_t tick, double beatsPerMinute) {
    // 120 beats per minute becomes 500000 microseconds per quarter note, 90 becomes 666667. The
    // event has room for 24 bits, so the value must not exceed 16777215.
    uint32_t micros = (uint32_t)std::lround(60000000.0 / beatsPerMinute);
    tracks[(size_t)track].push_back(
        {tick,
         {0xFF, 0x51, 0x03, (uint8_t)(micros >> 16), (uint8_t)(micros >> 8), (uint8_t)micros}});
}

void CMidiFileWriter::timeSignature(int track, uint64_t tick, int numerator, int denominator) {
    uint8_t power = 0;
    // Finds the exponent the format stores: 8 gives 3. A denominator that is not a power of two
    // goes up to the next one, and 64 is the largest.
    while ((1 << power) < denominator && power < 6)
        ++power;
    tracks[(size_t)track].push_back({tick, {0xFF, 0x58, 0x04, (uint8_t)numerator, power, 24, 8}});
}

std::vector<uint8_t> CMidiFileWriter::trackBytes(const std::vector<CEvent>& unsorted) const {
    std::vector<CEvent> events = unsorted;
    // Sorting keeps every delta below from going negative, which would wrap in unsigned
    // arithmetic. Being stable, it leaves events at the same tick in the order they were added.
    std::stable_sort(events.begin(), events.end(),
                     [](const CEvent& a, const CEvent& b) { return a.tick < b.tick; });
    std::vector<uint8_t> out;
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    for (const CEvent& event : events) {
        appendQuantity(out, event.tick - tick);
        tick = event.tick;
        bool channelMessage = event.data[0] < 0xF0;
        // Leaves out a status equal to the previous one. Two note-ons at the same tick become 90
        // 3C 64 00 40 64, with 00 as the delta between them. A meta event resets the running
        // status, so the next message is written in full.
        size_t first = channelMessage && event.data[0] == runningStatus ? 1 : 0;
        runningStatus = channelMessage ? event.data[0] : 0;
        out.insert(out.end(), event.data.begin() + (std::ptrdiff_t)first, event.data.end());
    }
    // End of track with a delta of 0, so the track ends at its last event. An empty track consists
    // of these four bytes alone.
    out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
    return out;
}

std::vector<uint8_t> CMidiFileWriter::bytes() const {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    appendBigEndian32(out, 6);
    // A single track is written as format 0, otherwise as format 1.
    appendBigEndian16(out, tracks.size() == 1 ? 0 : 1);
    appendBigEndian16(out, (uint16_t)tracks.size());
    // Must stay within 1 to 32767: a set top bit would mean SMPTE time.
    appendBigEndian16(out, (uint16_t)division);
    for (const std::vector<CEvent>& events : tracks) {
        // Built before its header, because the chunk length comes ahead of the data.
        std::vector<uint8_t> body = trackBytes(events);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        appendBigEndian32(out, (uint32_t)body.size());
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}
