/*
 * Parses the bytes of a MIDI file into one CMidiSong. The header is checked first and sets the
 * time base; then the chunks are walked in order, and a CTrackParser for each track appends its
 * events to the shared song with ticks counted from the start of the track. Since tracks are
 * appended one after another, the lists are in time order only after the final sorts. Any
 * malformed input ends the parse with an exception, so a caller never gets half a song.
 */
#include "tools/render/midi_file.h"

#include <algorithm>

#include "tools/render/big_endian.h"
#include "tools/render/render_error.h"

namespace {

constexpr uint32_t kChunkHeaderBytes = 8;
constexpr int kMaxQuantityBytes = 4; // variable-length quantities hold at most 28 bits
constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaTimeSignature = 0x58;

// Reads the events of one track chunk into a song.
class CTrackParser {
public:
    // Keeps references to fileName and song and a pointer into the file's bytes, so all three must
    // outlive the parser. Positions in its error messages count from the start of the track's
    // data, not of the file.
    CTrackParser(const uint8_t* begin, size_t length, int track, const std::string& fileName,
                 CMidiSong& song)
        : data(begin), size(length), trackNumber(track), name(fileName), song(song) {}

    // Reads delta time and event pairs until the end-of-track event or the end of the data. Deltas
    // add up to an absolute tick. For example, 00 90 3C 64 60 3C 00 is a note-on at tick 0 and,
    // 0x60 = 96 ticks later, a second message that reuses status 0x90.
    void parse() {
        uint64_t tick = 0;
        uint8_t runningStatus = 0;
        while (pos < size) {
            size_t eventStart = pos;
            tick += readQuantity("delta time");
            uint8_t status = peek("event");
            // A first byte below 0x80 is already data: the status is the previous channel
            // message's, and pos stays put so that the byte is read again as data. Zero means
            // there is no status to reuse.
            if (status < 0x80) {
                if (runningStatus == 0)
                    fail(eventStart, "data byte without a status (running status not set)");
                status = runningStatus;
            } else {
                ++pos;
            }
            if (status == kMetaEvent) {
                // Meta and system exclusive events cancel running status, so a data byte after one
                // of them is an error.
                runningStatus = 0;
                if (readMeta(tick, eventStart))
                    break;
            } else if (status == 0xF0 || status == 0xF7) {
                runningStatus = 0;
                // Both forms carry a length, so the content can be passed over without looking at
                // it.
                skip(readQuantity("system exclusive length"), "system exclusive data");
            } else if (status >= 0xF0) {
                fail(eventStart, "system message 0x" + hex(status) + " is not allowed in a file");
            } else {
                runningStatus = status;
                readChannelMessage(tick, status, eventStart);
            }
            song.endTick = std::max(song.endTick, tick);
        }
        // The break at end of track skips the update inside the loop. This one counts that event's
        // tick, which keeps silence after the last note in the song's length.
        song.endTick = std::max(song.endTick, tick);
    }

private:
    static std::string hex(uint8_t value) {
        const char* digits = "0123456789ABCDEF";
        return std::string{digits[value >> 4], digits[value & 15]};
    }

    // Never returns, which is why callers such as readQuantity() need no value after it.
    [[noreturn]] void fail(size_t at, const std::string& problem) const {
        throw CRenderError(kExitBadMidi, name + ": track " + std::to_string(trackNumber) +
                                             ", byte " + std::to_string(at) + ": " + problem);
    }

    // Every single-byte read goes through here, directly or by next(), so pos never passes size.
    // skip() relies on that.
    uint8_t peek(const char* what) const {
        if (pos >= size)
            fail(pos, std::string("truncated ") + what);
        return data[pos];
    }

    uint8_t next(const char* what) {
        uint8_t value = peek(what);
        ++pos;
        return value;
    }

    // Seven bits per byte, highest first; a set top bit means more follow. 81 48 gives 1 * 128 +
    // 72 = 200. Four bytes give at most 0x0FFFFFFF, so the shifts cannot overflow 32 bits.
    uint32_t readQuantity(const char* what) {
        size_t start = pos;
        uint32_t value = 0;
        for (int i = 0; i < kMaxQuantityBytes; ++i) {
            uint8_t byte = next(what);
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                return value;
        }
        fail(start, std::string(what) + " longer than four bytes");
    }

    void skip(uint32_t length, const char* what) {
        // Compared with the bytes left rather than as pos + length, so a huge length cannot wrap
        // around. The subtraction is fine because pos <= size.
        if (length > size - pos)
            fail(pos, std::string("truncated ") + what + " (" + std::to_string(length) +
                          " bytes announced, " + std::to_string(size - pos) + " left)");
        pos += length;
    }

    uint8_t readDataByte(size_t eventStart) {
        uint8_t value = next("channel message");
        // A set top bit here means the message was cut short by another status byte.
        if (value & 0x80)
            fail(eventStart, "status byte 0x" + hex(value) + " where a data byte belongs");
        return value;
    }

    void readChannelMessage(uint64_t tick, uint8_t status, size_t eventStart) {
        uint8_t kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) have one data byte. Reading a second
        // would swallow the next delta time.
        bool oneDataByte = kind == 0xC0 || kind == 0xD0;
        CMidiMessage message{tick, status, readDataByte(eventStart), 0};
        if (!oneDataByte)
            message.data2 = readDataByte(eventStart);
        song.messages.push_back(message);
    }

    // Returns true at the end of the track.
    bool readMeta(uint64_t tick, size_t eventStart) {
        uint8_t type = next("meta event");
        uint32_t length = readQuantity("meta event length");
        size_t body = pos;
        // Skipping first proves that the whole body lies inside the track, and leaves pos at the
        // next event whatever the type. The reads below use body, not pos.
        skip(length, "meta event data");
        if (type == kMetaEndOfTrack)
            return true;
        if (type == kMetaTempo) {
            if (length != 3)
                fail(eventStart, "tempo event of " + std::to_string(length) + " bytes, not 3");
            // Three bytes, highest first: 07 A1 20 is 500000 microseconds per quarter note, or 120
            // beats per minute. Zero is refused because it would give no time to any tick.
            uint32_t micros =
                (uint32_t)data[body] << 16 | (uint32_t)data[body + 1] << 8 | data[body + 2];
            if (micros == 0)
                fail(eventStart, "tempo of 0 microseconds per quarter note");
            song.tempos.push_back({tick, micros});
        } else if (type == kMetaTimeSignature && length >= 2) {
            // The denominator is stored as a power of two: 06 03 means 6/8, since 1 << 3 = 8. The
            // limit of 6 allows denominators up to 64. Only the first two bytes are used, and a
            // shorter event is ignored.
            int32_t denominatorPower = data[body + 1];
            if (data[body] == 0 || denominatorPower > 6)
                fail(eventStart, "time signature out of range");
            song.signatures.push_back({tick, data[body], 1 << denominatorPower});
        }
        return false;
    }

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    int trackNumber;
    const std::string& name;
    CMidiSong& song;
};

// Sets exactly one of the two time bases; the other keeps its 0, which tells readers of the song
// which one applies. The top bit selects SMPTE time.
void readDivision(uint16_t division, CMidiSong& song, const std::string& fileName) {
    if (division & 0x8000) {
        // The high byte is the negative frame rate. For 0xE728, 0xE7 is -25, so 25 frames of 0x28
        // = 40 ticks give 1000 ticks per second.
        int framesPerSecond = -(int8_t)(division >> 8);
        int ticksPerFrame = division & 0xFF;
        if ((framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 &&
             framesPerSecond != 30) ||
            ticksPerFrame == 0)
            throw CRenderError(kExitBadMidi, fileName + ": invalid SMPTE time division");
        // 29 stands for 30 frames per second with drop frames, 29.97 frames per second.
        double rate = framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond;
        song.ticksPerSecond = rate * ticksPerFrame;
    } else {
        if (division == 0)
            throw CRenderError(kExitBadMidi, fileName + ": time division of 0 ticks");
        song.ticksPerQuarter = division;
    }
}

} // namespace

CMidiSong CMidiFileReader::parse(const std::vector<uint8_t>& bytes, const std::string& fileName) {
    const uint8_t* data = bytes.data();
    size_t size = bytes.size();
    // The size test comes first because 14 bytes, the chunk header and its six-byte body, are read
    // below without further checks.
    if (size < 14 || readBigEndian32(data) != 0x4D546864) // "MThd"
        throw CRenderError(kExitBadMidi, fileName + ": not a Standard MIDI File (no MThd header)");
    uint32_t headerLength = readBigEndian32(data + 4);
    // A header longer than 6 bytes is accepted; its extra bytes are passed over when pos is set
    // from headerLength.
    if (headerLength < 6 || headerLength > size - kChunkHeaderBytes)
        throw CRenderError(kExitBadMidi,
                           fileName + ": bad header length " + std::to_string(headerLength));
    CMidiSong song;
    song.format = readBigEndian16(data + 8);
    int announcedTracks = readBigEndian16(data + 10);
    if (song.format > 1)
        throw CRenderError(kExitBadMidi, fileName + ": MIDI file format " +
                                             std::to_string(song.format) +
                                             " is not supported (only 0 and 1)");
    // Format 0 is by definition a single track.
    if (announcedTracks == 0 || (song.format == 0 && announcedTracks != 1))
        throw CRenderError(kExitBadMidi, fileName + ": format " + std::to_string(song.format) +
                                             " with " + std::to_string(announcedTracks) +
                                             " tracks");
    readDivision(readBigEndian16(data + 12), song, fileName);

    size_t pos = kChunkHeaderBytes + headerLength;
    // Stops once the announced number of tracks is read, so whatever follows them is ignored.
    while (pos < size && song.trackCount < announcedTracks) {
        if (size - pos < kChunkHeaderBytes)
            throw CRenderError(kExitBadMidi, fileName + ": truncated chunk header at byte " +
                                                 std::to_string(pos));
        uint32_t type = readBigEndian32(data + pos);
        uint32_t length = readBigEndian32(data + pos + 4);
        size_t body = pos + kChunkHeaderBytes;
        // The check above left at least 8 bytes, so body <= size and the subtraction cannot wrap.
        // It also gives the track parser a range that lies within the file.
        if (length > size - body)
            throw CRenderError(kExitBadMidi, fileName + ": chunk at byte " + std::to_string(pos) +
                                                 " claims " + std::to_string(length) +
                                                 " bytes, past the end of the file");
        if (type == 0x4D54726B) { // "MTrk"; other chunk types are skipped
            CTrackParser(data + body, length, song.trackCount + 1, fileName, song).parse();
            ++song.trackCount;
        }
        pos = body + length;
    }
    if (song.trackCount < announcedTracks)
        throw CRenderError(kExitBadMidi, fileName + ": header announces " +
                                             std::to_string(announcedTracks) + " tracks, found " +
                                             std::to_string(song.trackCount));

    // Stable sorts keep the order of events at the same tick: track order, then file order.
    auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(song.messages.begin(), song.messages.end(), byTick);
    std::stable_sort(song.tempos.begin(), song.tempos.end(), byTick);
    std::stable_sort(song.signatures.begin(), song.signatures.end(), byTick);
    return song;
}
