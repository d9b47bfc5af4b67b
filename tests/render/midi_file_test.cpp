/*
 * Checks the MIDI file reader and the tempo map on bytes built in memory, without touching the
 * disk. Small helpers assemble header and track chunks by hand where a test needs exact or broken
 * bytes; other tests let CMidiFileWriter produce the song and read it back. Either way the bytes
 * go through parse(), and the tempo tests build a CTempoMap from the resulting song. Malformed
 * input is a table of bytes and expected message fragments that a single test walks through.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/render/midi_file.h"
#include "tools/render/midi_writer.h"
#include "tools/render/render_error.h"
#include "tools/render/tempo_map.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 14-byte header chunk, its numbers big-endian. The track count is written as given and
// not compared with the tracks joined on later, which is how a test can announce two tracks and
// supply one.
Bytes header(uint16_t format, uint16_t tracks, uint16_t division = 96) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            (uint8_t)(format >> 8),
            (uint8_t)format,
            (uint8_t)(tracks >> 8),
            (uint8_t)tracks,
            (uint8_t)(division >> 8),
            (uint8_t)division};
}

// A track chunk whose length field is the body's size plus lengthError.
Bytes track(const Bytes& body, int lengthError = 0) {
    // Added as signed int so that the error may also be negative. With the 4-byte end-of-track
    // body and an error of 1000 the field says 1004.
    uint32_t length = (uint32_t)((int)body.size() + lengthError);
    Bytes out{'M',
              'T',
              'r',
              'k',
              (uint8_t)(length >> 24),
              (uint8_t)(length >> 16),
              (uint8_t)(length >> 8),
              (uint8_t)length};
    for (uint8_t byte : body)
        out.push_back(byte);
    return out;
}

Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The name passed here is what the reader puts in front of its error messages; the malformed-file
// test looks for the prefix "song.mid: ".
CMidiSong parse(const Bytes& bytes) {
    return CMidiFileReader::parse(bytes, "song.mid");
}

TEST(MidiFileReader, MergesTracksInTickOrderWithRunningStatusAndAllMessageKinds) {
    // Track 1: note on at 0 and, by running status, its note-off at 96; a controller at 48.
    Bytes first = {0x00, 0x90, 60, 100, 0x30, 0xB3, 74, 20, 0x30, 0x90, 60, 0};
    // Track 2: program change (one data byte) at 24, pitch bend at 48, sysex skipped.
    Bytes second = {0x18, 0xC1, 5, 0x18, 0xE2, 0x00, 0x40, 0x00, 0xF0, 0x02, 0x7E, 0xF7};
    CMidiSong song = parse(join(join(header(1, 2), track(first)), track(second)));
    ASSERT_EQ(song.messages.size(), 5u);
    // Delta times add up per track: 0, 48, 96 in the first and 24, 48 in the second. At tick 48
    // both have an event, and the first track's controller must come before the second track's
    // pitch bend.
    const uint64_t ticks[] = {0, 24, 48, 48, 96};
    const uint8_t statuses[] = {0x90, 0xC1, 0xB3, 0xE2, 0x90};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(song.messages[i].tick, ticks[i]) << i;
        EXPECT_EQ(song.messages[i].status, statuses[i]) << i;
    }
    EXPECT_EQ(song.messages[1].data1, 5);
    // A note-on with velocity 0 is kept as it stands in the file, status 0x90, and not rewritten
    // as a 0x80 message.
    EXPECT_EQ(song.messages[4].data2, 0);
    EXPECT_EQ(song.endTick, 96u);
}

TEST(MidiFileReader, ReadsWhatTheWriterWrites) {
    CMidiFileWriter writer(480);
    int conductor = writer.addTrack("Conductor");
    writer.tempo(conductor, 0, 90.0);
    int music = writer.addTrack();
    writer.message(music, 960, 0x91, 64, 90);
    writer.message(music, 1920, 0x81, 64, 0);
    CMidiSong song = parse(writer.bytes());
    EXPECT_EQ(song.format, 1);
    EXPECT_EQ(song.ticksPerQuarter, 480);
    ASSERT_EQ(song.tempos.size(), 1u);
    // 60,000,000 / 90 = 666,666.67 microseconds, so the writer has to round to nearest, not
    // truncate.
    EXPECT_EQ(song.tempos[0].microsPerQuarter, 666667u);
    // The track name and the tempo are meta events and must not turn up among the channel
    // messages.
    ASSERT_EQ(song.messages.size(), 2u);
    EXPECT_EQ(song.messages[0].tick, 960u);
    EXPECT_EQ(song.messages[0].status, 0x91);
}

TEST(TempoMap, FramesFollowEveryTempoChange) {
    CMidiFileWriter writer(100);
    int conductor = writer.addTrack();
    writer.tempo(conductor, 0, 120.0);  // 0.5 s per quarter
    writer.tempo(conductor, 200, 60.0); // from 1 s on, 1 s per quarter
    // Added after the tempo at tick 200 although it belongs at tick 0, so the test relies on the
    // writer taking events out of tick order.
    writer.timeSignature(conductor, 0, 3, 4);
    CTempoMap map(parse(writer.bytes()));
    // Tick 250 shows the sum over two tempos: 200 ticks at 0.5 s per 100 make 1 s, the other 50 at
    // 1 s per 100 make 0.5 s, so 1.5 s or frame 72000. It also lies past the last event, where the
    // last tempo goes on.
    struct {
        uint64_t tick;
        double seconds;
        int64_t frameAt48k;
    } cases[] = {
        {0, 0.0, 0}, {100, 0.5, 24000}, {200, 1.0, 48000}, {250, 1.5, 72000}, {1, 0.005, 240}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(map.secondsAt(c.tick), c.seconds) << c.tick;
        EXPECT_EQ(map.frameAt(c.tick, 48000.0), c.frameAt48k) << c.tick;
    }
    CMusicalPosition at = map.positionAt(2.0); // 2 quarters at 120, then 1 at 60
    EXPECT_DOUBLE_EQ(at.quarters, 3.0);
    EXPECT_DOUBLE_EQ(at.tempo, 60.0);
    EXPECT_DOUBLE_EQ(at.barStart, 3.0); // bars of three quarters
    EXPECT_EQ(at.numerator, 3);
}

TEST(TempoMap, SmpteDivisionCountsTicksPerSecond) {
    // A division with its top bit set is SMPTE time: the high byte 0xE7 is -25 as a signed byte,
    // the low byte the ticks per frame. Tempo plays no part, so tick 1500 is 1.5 s.
    Bytes bytes = join(header(0, 1, (uint16_t)(0xE700 | 40)), track({0x00, 0xFF, 0x2F, 0x00}));
    CTempoMap map(parse(bytes)); // 25 frames of 40 ticks: 1000 ticks per second
    EXPECT_DOUBLE_EQ(map.secondsAt(1500), 1.5);
}

// Each malformed file must be refused with a message that names the file and the problem.
struct CMalformedFile {
    const char* name;
    Bytes bytes;
    const char* message;
};

// Each entry breaks one thing and keeps the rest plausible, so that the expected check is the one
// that fires. For example 0x81 has its continuation bit set, so alone it is an unfinished delta
// time, and four such bytes ask for a fifth. In SysexLengthPastTrack the length bytes decode to
// 33,554,431 with one byte of data present.
std::vector<CMalformedFile> malformedFiles() {
    Bytes endOfTrack = {0x00, 0xFF, 0x2F, 0x00};
    return {
        {"NoHeader", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "no MThd header"},
        {"ShortFile", {'M', 'T', 'h', 'd'}, "no MThd header"},
        {"HeaderLengthPastEnd",
         {'M', 'T', 'h', 'd', 0x7F, 0, 0, 0, 0, 0, 0, 1, 0, 96},
         "bad header length"},
        {"FormatTwo", join(header(2, 1), track(endOfTrack)), "format 2 is not supported"},
        {"FormatZeroWithTwoTracks", join(header(0, 2), track(endOfTrack)), "with 2 tracks"},
        {"ZeroDivision", join(header(0, 1, 0), track(endOfTrack)), "time division of 0"},
        {"MissingTrack", join(header(1, 2), track(endOfTrack)), "announces 2 tracks, found 1"},
        {"TrackLengthPastEnd", join(header(0, 1), track(endOfTrack, 1000)),
         "past the end of the file"},
        {"TruncatedNote", join(header(0, 1), track({0x00, 0x90, 60})), "truncated channel message"},
        {"TruncatedDeltaTime", join(header(0, 1), track({0x81})), "truncated delta time"},
        {"DeltaTimeOfFiveBytes",
         join(header(0, 1), track({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00})),
         "longer than four bytes"},
        {"RunningStatusUnset", join(header(0, 1), track({0x00, 60, 100})),
         "running status not set"},
        {"StatusInsteadOfData", join(header(0, 1), track({0x00, 0x90, 60, 0x80})),
         "where a data byte belongs"},
        {"MetaLengthPastTrack", join(header(0, 1), track({0x00, 0xFF, 0x01, 0x7F, 'a'})),
         "truncated meta event data"},
        {"SysexLengthPastTrack",
         join(header(0, 1), track({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0x01})),
         "truncated system exclusive data"},
        {"TempoOfTwoBytes", join(header(0, 1), track({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1})),
         "tempo event of 2 bytes"},
        {"ZeroTempo", join(header(0, 1), track({0x00, 0xFF, 0x51, 0x03, 0, 0, 0})), "tempo of 0"},
        {"SystemRealTimeInFile", join(header(0, 1), track({0x00, 0xF8})),
         "is not allowed in a file"},
    };
}

TEST(MidiFileReader, RefusesMalformedFilesWithTheirReason) {
    for (const CMalformedFile& file : malformedFiles()) {
        try {
            parse(file.bytes);
            // A non-fatal failure, so the remaining files are still tried. An exception of another
            // type is not caught below and ends the whole test as failed.
            ADD_FAILURE() << file.name << " was accepted";
        } catch (const CRenderError& error) {
            std::string message = error.what();
            EXPECT_EQ(error.exitCode(), kExitBadMidi) << file.name;
            EXPECT_EQ(message.rfind("song.mid: ", 0), 0u) << file.name << ": " << message;
            EXPECT_NE(message.find(file.message), std::string::npos)
                << file.name << ": " << message;
        }
    }
}

} // namespace
