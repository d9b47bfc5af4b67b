// Runs the tavorn-render program on the built plug-in, as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sndfile.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/render/render_tool_fixture.h"
#include "tools/render/midi_file.h"
#include "tools/render/midi_writer.h"
#include "tools/render/render_error.h"
#include "tools/render/tempo_map.h"
#include "vst/tavorn_vst.h"

namespace {

// Notes and controllers on several channels, a program change, a tempo change, and events at
// frames that fall on and across block boundaries.
Bytes eventfulSong() {
    // Ticks of 480 to the quarter. The two tempos, changing at tick 1440, keep most events away
    // from round frame numbers.
    CMidiFileWriter writer(480);
    int conductor = writer.addTrack();
    writer.tempo(conductor, 0, 133.0);
    writer.tempo(conductor, 1440, 97.0);
    int lead = writer.addTrack();
    int bass = writer.addTrack();
    const uint8_t keys[] = {60, 67, 63, 72, 55, 58};
    for (int i = 0; i < 6; ++i) {
        // Starts are 1, 318, 635 and so on; each lead note lasts 250 of the 317 ticks, so lead
        // notes do not overlap. Velocities climb from 60 to 110, which matters to programs that
        // use velocity as a modulation source.
        uint64_t start = (uint64_t)i * 317 + 1;
        writer.message(lead, start, 0x90, keys[i], (uint8_t)(60 + 10 * i));
        writer.message(lead, start + 250, 0x80, keys[i], 0);
    }
    writer.message(bass, 200, 0xB5, 75, 40); // cutoff
    writer.message(bass, 700, 0xB2, 1, 100); // modulation wheel
    writer.message(bass, 900, 0xC3, 3);      // program change
    writer.message(bass, 1000, 0xB0, 7, 90); // volume
    // Channel 16, starting while the last lead note (1586 to 1836) still sounds. Its note-off at
    // 2600 is the last event and sets the length of the song.
    writer.message(bass, 1700, 0x9F, 36, 127);
    writer.message(bass, 2600, 0x8F, 36, 0);
    return writer.bytes();
}

// A program that uses the filter, the modulation envelope and glide, so that timing errors
// show in the samples.
const char* const kLivelyProgram =
    "--set F.Type=Moog --set Cutoff=1500 --set Q=0.5 --set 'M1 Src.=Vel.' "
    "--set 'M1 Dest.=Cutoff' --set 'M1 Amnt.=50' --set 'M1 Mul.=20' --set G.Mode=On";

TEST_F(RenderTool, BlockSizeDoesNotChangeTheSamples) {
    write("song.mid", eventfulSong());
    std::vector<float> reference;
    // The first size gives the reference for the others. 333 is no power of two, 4096 puts many
    // events into one block, and 1 makes every frame a block boundary.
    for (int block : {64, 333, 4096, 1}) {
        std::string out = path("b" + std::to_string(block) + ".wav");
        CRun result = run(path("song.mid") + " --bits 32f --block " + std::to_string(block) + " " +
                          kLivelyProgram + " -o " + out);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::vector<float> rendered = samples(out);
        // Empty only on the first pass. The length check guards the later ones: an empty reference
        // would be replaced each time and nothing would ever be compared.
        if (reference.empty()) {
            reference = rendered;
            ASSERT_GT(reference.size(), 44100u);
            continue;
        }
        ASSERT_EQ(rendered.size(), reference.size()) << block;
        size_t differing = 0;
        for (size_t i = 0; i < rendered.size(); ++i)
            differing += rendered[i] != reference[i] ? 1 : 0;
        // Exact equality of floats, which holds only if each event takes effect on its own frame
        // however the song is cut into blocks.
        EXPECT_EQ(differing, 0u) << "block " << block;
    }
}

TEST_F(RenderTool, MatchesTheInstrumentPlayedDirectly) {
    // The same bytes go to the program as a file and to the reader below, so both sides start from
    // identical events.
    Bytes song = eventfulSong();
    write("song.mid", song);
    CRun result = run(path("song.mid") + " --bits 32f --block 333 --tail 0.5 -o " + path("a.wav"));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::vector<float> rendered = samples(path("a.wav"));

    // The same events, each handed to the instrument one sample block at its own frame.
    CMidiSong parsed = CMidiFileReader::parse(song, "song.mid");
    CTempoMap map(parsed);
    CTavornVst synth(nullptr);
    // Rate and block size are set before resume() switches the instrument on, and they match what
    // the program was run with.
    synth.setSampleRate(44100.0f);
    synth.setBlockSize(333);
    synth.resume();
    // The end of the song plus 22050 frames, the --tail 0.5 of the command line at 44100 Hz.
    int64_t frames = map.frameAt(parsed.endTick, 44100.0) + 22050;
    std::vector<float> left((size_t)frames), right((size_t)frames);
    size_t next = 0;
    // Has no step of its own: each pass either renders up to the next event or delivers one event.
    // After the last event, end is the full length, so the final pass fills the rest and the loop
    // ends.
    for (int64_t frame = 0; frame < frames;) {
        int64_t end = frames;
        if (next < parsed.messages.size())
            end = std::min<int64_t>(frames, map.frameAt(parsed.messages[next].tick, 44100.0));
        // When the next event lies ahead, the frames before it are rendered first. Once end equals
        // frame the event is due, and several events on the same frame are delivered one after
        // another before any more sound is made.
        if (end > frame) {
            float* outputs[2] = {left.data() + frame, right.data() + frame};
            synth.processReplacing(nullptr, outputs, (VstInt32)(end - frame));
            frame = end;
            continue;
        }
        // Zeroed, so deltaFrames is 0 and the event applies to the first frame of the next
        // processReplacing call.
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof event;
        event.midiData[0] = (char)parsed.messages[next].status;
        event.midiData[1] = (char)parsed.messages[next].data1;
        event.midiData[2] = (char)parsed.messages[next].data2;
        // A list of one. It points at a local variable, which lives until the end of this pass,
        // after processEvents has returned.
        VstEvents list{1, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
        synth.processEvents(&list);
        ++next;
    }
    // The file interleaves left and right, so it holds two values for each frame.
    ASSERT_EQ(rendered.size(), 2 * (size_t)frames);
    size_t differing = 0;
    for (size_t i = 0; i < (size_t)frames; ++i)
        differing += (rendered[2 * i] != left[i] || rendered[2 * i + 1] != right[i]) ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // Two silent renderings would also be equal, so the left channel has to reach an audible
    // level.
    float peak = 0.0f;
    for (float value : left)
        peak = std::max(peak, std::fabs(value));
    EXPECT_GT(peak, 0.01f);
}

TEST_F(RenderTool, ProgramAndBankFilesRoundTripByteForByte) {
    std::string source = std::string(TAVORN_SOURCE_DIR) + "/examples/factory_bank.txt";
    // Builds the bank from its text source. Loading and saving that result must then give the same
    // bytes.
    ASSERT_EQ(run("--bank-source " + source + " --save " + path("a.fxb")).exitCode, 0);
    CRun bank = run("--preset " + path("a.fxb") + " --save " + path("b.fxb"));
    ASSERT_EQ(bank.exitCode, 0) << bank.output;
    EXPECT_EQ(read(path("a.fxb")), read(path("b.fxb")));
    // A 160-byte bank header, then the chunk: 42496 is 128 programs of 332 bytes, the size a
    // single program's chunk has below.
    EXPECT_EQ(read(path("a.fxb")).size(), 160u + 42496u);

    ASSERT_EQ(run("--preset " + path("a.fxb") + " --program 5 --save " + path("a.fxp")).exitCode,
              0);
    CRun program = run("--preset " + path("a.fxp") + " --save " + path("b.fxp"));
    ASSERT_EQ(program.exitCode, 0) << program.output;
    Bytes fxp = read(path("a.fxp"));
    EXPECT_EQ(fxp, read(path("b.fxp")));
    ASSERT_EQ(fxp.size(), 60u + 332u);
    // Bytes 8 to 11 tell the kind of file, here a program stored as one opaque chunk; bytes 16 to
    // 19 hold the plug-in's ID.
    EXPECT_EQ(std::string(fxp.begin() + 8, fxp.begin() + 12), "FPCh");
    EXPECT_EQ(std::string(fxp.begin() + 16, fxp.begin() + 20), "QxMb");
    // The name field starts at byte 28 and is read up to its terminating zero.
    EXPECT_EQ(std::string((const char*)fxp.data() + 28), "Sync Bass");

    // A bank saved while program 7 is current keeps that program current.
    ASSERT_EQ(run("--preset " + path("a.fxb") + " --program 7 --save " + path("c.fxb")).exitCode,
              0);
    ASSERT_EQ(run("--preset " + path("c.fxb") + " --save " + path("d.fxb")).exitCode, 0);
    Bytes c = read(path("c.fxb"));
    EXPECT_EQ(c, read(path("d.fxb")));
    // In a bank header bytes 28 to 31 hold the current program as a big-endian number, so 7 is in
    // the last of them.
    EXPECT_EQ(c[31], 7);
}

// The extension chooses the form whatever its case: .FxB accepted as a bank name is saved as one.
TEST_F(RenderTool, SaveWritesABankForABankExtensionInAnyCase) {
    // No --preset is given, so the bank saved is the one the plug-in starts with.
    ASSERT_EQ(run("--save " + path("mixed.FxB")).exitCode, 0);
    Bytes bank = read(path("mixed.FxB"));
    ASSERT_EQ(bank.size(), 160u + 42496u);
    EXPECT_EQ(std::string(bank.begin() + 8, bank.begin() + 12), "FBCh");
}

// A parameter-list program (FxCk) as other hosts write it.
Bytes parameterListProgram(const std::vector<float>& values, const char* id = "QxMb") {
    Bytes out;
    // Copies a given number of bytes instead of stopping at a zero, which the padded name field
    // needs.
    auto append = [&](const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i)
            out.push_back((uint8_t)text[i]);
    };
    // Highest byte first, as the format requires: 64 becomes 00 00 00 40.
    auto append32 = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back((uint8_t)(value >> shift));
    };
    // The order of these calls is the layout of the file: magic, byte size, kind, version, plug-in
    // ID, plug-in version, number of parameters, name, values. The byte size stays 0, so the test
    // also relies on the reader accepting that.
    append("CcnK", 4);
    append32(0);
    append("FxCk", 4);
    append32(1);
    append(id, 4);
    append32(1);
    append32((uint32_t)values.size());
    // The rest of the 28 bytes is zero-filled by the initialiser, giving the fixed-width name
    // field.
    const char name[28] = "Listed";
    append(name, sizeof name);
    for (float value : values) {
        uint32_t bits;
        // Takes the float's bit pattern, not its value: 0.5f is 0x3F000000 and is written as 3F 00
        // 00 00.
        std::memcpy(&bits, &value, 4);
        append32(bits);
    }
    return out;
}

TEST_F(RenderTool, ReadsParameterListPresetsAndSetsParametersByDisplayedValue) {
    // One value for each of the 64 parameters. The two changed below show that the list reached
    // the right places.
    std::vector<float> values(64, 0.5f);
    values[4] = 0.25f; // F.Type Moog
    values[14] = 0.4f; // Wave 1 Tri
    write("list.fxp", parameterListProgram(values));
    // Mixes the ways to name a parameter and its value: other letter case, a unit, a plain number,
    // and an index with an "n" value that is stored directly as 0..1. Index 7 is Q, as the
    // expected listing shows.
    CRun listed = run("--preset " + path("list.fxp") +
                      " --set Cutoff=1200Hz --set 'wave 2=Noise' --set G.Mode=on "
                      "--set 'Env1 A=0.25' --set 'M1 Amnt.=-40' --set 7=0.125n --list-params");
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    // Cutoff was asked for as 1200Hz but shows what was stored: 0.054 x 22050 = 1190.7.
    const char* expected[] = {"F.Type     Moog",     "Wave 1     Tri",      "Wave 2     Noise",
                              "G.Mode     On",       "Env1 A     0.250000", "M1 Amnt.   -40",
                              "Q          0.125000", "Cutoff     1190.700"};
    for (const char* line : expected)
        EXPECT_NE(listed.output.find(line), std::string::npos) << line << "\n" << listed.output;
}

// Refused input: one line naming the file and the problem, the class's exit code, and no
// output file or leftover temporary file.
TEST_F(RenderTool, RefusesBadInputWithItsExitCodeAndWritesNothing) {
    write("song.mid", eventfulSong());
    Bytes truncated = eventfulSong();
    // The last track chunk now claims nine bytes more than the file has, so the message is about a
    // chunk.
    truncated.resize(truncated.size() - 9);
    write("truncated.mid", truncated);
    write("other.fxp", parameterListProgram(std::vector<float>(64, 0.5f), "ABCD"));
    // The header is consistent, so the reader has nothing to object to and the plug-in itself has
    // to refuse. 28 bytes are given, zeros up to 56 stand for the name, and the length 0x14B is
    // 331, one less than the plug-in's own program chunk.
    Bytes shortChunk{'C', 'c', 'n', 'K', 0,   0,   1, 0x7F, 'F', 'P', 'C', 'h', 0, 0,
                     0,   1,   'Q', 'x', 'M', 'b', 0, 0,    0,   1,   0,   0,   0, 64};
    shortChunk.resize(56, 0);
    shortChunk.insert(shortChunk.end(), {0, 0, 1, 0x4B}); // 331 bytes
    shortChunk.resize(shortChunk.size() + 331, 0);
    write("short.fxp", shortChunk);
    // Ends after 24 bytes, just before the number of programs.
    write("cut.fxb", Bytes{'C', 'c', 'n', 'K', 0,   0,   0,   0,   'F', 'B', 'C', 'h',
                           0,   0,   0,   2,   'Q', 'x', 'M', 'b', 0,   0,   0,   1});
    // Exists and can be read but is no shared library, so it gets a different exit code from the
    // missing.so case.
    write("text.so", Bytes{'h', 'e', 'l', 'l', 'o'});
    std::string song = path("song.mid") + " -o " + path("out.wav");
    // The exit code depends on the kind of problem, not on the option: a missing song and a
    // missing plug-in are both unreadable, while unreadable contents have a code for each kind of
    // file.
    struct {
        std::string arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {"--block 0 " + song, kExitUsage, "--block takes a number from 1 to 65536"},
        {"--frobnicate " + song, kExitUsage, "unknown option --frobnicate"},
        {"--bits 32f --format flac " + song, kExitUsage,
         "FLAC (Free Lossless Audio Codec) files take --bits 16 or 24"},
        {path("missing.mid") + " -o " + path("out.wav"), kExitUnreadable,
         path("missing.mid") + ": cannot open"},
        {path("truncated.mid") + " -o " + path("out.wav"), kExitBadMidi,
         path("truncated.mid") + ": chunk at byte"},
        {"--preset " + path("other.fxp") + " " + song, kExitBadPreset,
         "preset is for the plug-in 'ABCD', not 'QxMb'"},
        {"--preset " + path("short.fxp") + " " + song, kExitBadPreset,
         "refused the program chunk of 331 bytes"},
        {"--preset " + path("cut.fxb") + " " + song, kExitBadPreset,
         path("cut.fxb") + ": truncated bank header"},
        {"--set Nonsense=1 " + song, kExitBadParameter, "unknown parameter 'Nonsense'"},
        {"--set Cutoff=30000Hz " + song, kExitBadParameter, "outside its range (0 to 22050)"},
        {"--set F.Type=Sallen " + song, kExitBadParameter, "no value shows as 'Sallen'"},
        {"--set Q=1.5n " + song, kExitBadParameter, "outside 0..1"},
        {"--plugin " + path("text.so") + " " + song, kExitBadPlugin, "cannot load"},
        {"--plugin " + path("missing.so") + " " + song, kExitUnreadable, "no such readable"},
        {song + " --max-length 1", kExitBadMidi, "longer than the limit"},
    };
    for (const auto& c : cases) {
        CRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << "\n"
                                                                    << result.output;
        // Exactly one line, so no notice or summary may accompany the error.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        // The inputs stay in the folder, so names are searched instead of comparing the whole
        // list. A fragment also catches a temporary name that contains out.wav.
        for (const std::string& name : files())
            EXPECT_TRUE(name.find("out.wav") == std::string::npos) << c.arguments << ": " << name;
    }
}

TEST_F(RenderTool, RefusesAnEffectPlugin) {
    write("song.mid", eventfulSong());
    // Needs this effect installed at this path. If it is absent the program reports an unreadable
    // file instead, with another exit code, and the test fails.
    CRun result = run("--plugin /usr/lib/vst/MVerb-vst.so " + path("song.mid"));
    EXPECT_EQ(result.exitCode, kExitBadPlugin) << result.output;
    EXPECT_NE(result.output.find("not an instrument"), std::string::npos) << result.output;
}

TEST_F(RenderTool, CommittedExamplesMatchTheirSources) {
    std::string built = TAVORN_EXAMPLES_BUILD_DIR;
    std::string committed = std::string(TAVORN_SOURCE_DIR) + "/examples";
    for (const char* name : {"factory.fxb", "demo.mid"}) {
        Bytes fromSource = read(built + "/" + name);
        // read() returns no bytes for a file it cannot open, so without the next check two missing
        // files would pass as equal.
        ASSERT_FALSE(fromSource.empty()) << name;
        EXPECT_EQ(fromSource, read(committed + "/" + name))
            << name << " differs from what its source builds; copy it from " << built;
    }
}

// Every designed program of the factory bank plays at a sane level: audible, and not far past
// full scale. A phrase over four octaves at a firm velocity.
TEST_F(RenderTool, FactoryProgramsSoundWithoutGrossClipping) {
    CMidiFileWriter writer(480);
    int notes = writer.addTrack();
    const uint8_t keys[] = {36, 43, 48, 51, 55, 60, 72};
    for (int i = 0; i < 7; ++i) {
        // One note per quarter, each held for 440 of 480 ticks, so every note is released before
        // the next starts.
        writer.message(notes, (uint64_t)i * 480, 0x90, keys[i], 110);
        writer.message(notes, (uint64_t)i * 480 + 440, 0x80, keys[i], 0);
    }
    write("phrase.mid", writer.bytes());
    std::string bank = std::string(TAVORN_SOURCE_DIR) + "/examples/factory.fxb";
    std::ifstream source(std::string(TAVORN_SOURCE_DIR) + "/examples/factory_bank.txt");
    int designed = 0;
    // Counts the lines that begin with "Name =" to learn how many programs the source defines. The
    // loop below takes them to be the first ones in the bank.
    for (std::string line; std::getline(source, line);)
        designed += line.rfind("Name =", 0) == 0 ? 1 : 0;
    EXPECT_GE(designed, 32);
    for (int program = 0; program < designed; ++program) {
        CRun result = run(path("phrase.mid") + " --bits 32f --tail 1 --preset " + bank +
                          " --program " + std::to_string(program) + " -o " + path("p.wav"));
        // Stops at the first program that fails to render; p.wav would otherwise still hold the
        // previous program's sound.
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::vector<float> rendered = samples(path("p.wav"));
        double peak = 0.0, energy = 0.0;
        for (float value : rendered) {
            peak = std::max(peak, (double)std::fabs(value));
            energy += (double)value * value;
        }
        // Taken over both channels and the one-second tail, which lowers it. With no samples this
        // is 0 / 0, and since NaN compares false the check below fails as it should.
        double rms = std::sqrt(energy / (double)rendered.size());
        EXPECT_GT(rms, 0.01) << "program " << program << " is nearly silent";
        EXPECT_LT(peak, 1.5) << "program " << program << " clips"; // resonant ones ring past 1
    }
}

} // namespace
