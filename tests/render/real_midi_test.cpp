// tavorn-render on files made for General MIDI modules: parts on several channels, drums on
// channel 10, program changes and levels from controllers; and what it does with levels past
// full scale, broken plug-in output and the file types libsndfile writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sndfile.h>
#include <string>
#include <vector>

#include "tests/render/render_tool_fixture.h"
#include "tools/render/instrument_loader.h"
#include "tools/render/midi_writer.h"
#include "tools/render/parameter_setter.h"
#include "tools/render/render_error.h"

namespace {

// One channel's line of notes. The key is the lowest of three neighbouring semitones that the
// notes step through, and the number of notes sets how long the part lasts.
struct CPart {
    int channel; // 1..16
    uint8_t key;
    int notes;
};

// A song of parts, each a run of eighth notes on one channel; extra adds messages at tick 0 on
// the first part's channel (status without the channel, data bytes).
Bytes song(const std::vector<CPart>& parts, const std::vector<std::vector<uint8_t>>& extra = {}) {
    CMidiFileWriter writer(480);
    for (const CPart& part : parts) {
        int track = writer.addTrack();
        // From the 1..16 that users see to the 0..15 held in the low four bits of a status byte.
        uint8_t channel = (uint8_t)(part.channel - 1);
        // Compares addresses, so the loop has to go through the parts by reference. Messages of
        // two bytes, such as a program change, have no second data byte and pass 0 instead.
        if (&part == &parts.front())
            for (const std::vector<uint8_t>& message : extra)
                writer.message(track, 0, (uint8_t)(message[0] | channel), message[1],
                               message.size() > 2 ? message[2] : 0);
        // At 480 ticks per quarter, 240 is an eighth note. Each note starts 10 ticks into its
        // slot, after the extra messages at tick 0, and lasts 190 ticks, ending before the next
        // one begins. With key 69 the notes run 69, 70, 71, 69 and so on.
        for (int i = 0; i < part.notes; ++i) {
            writer.message(track, (uint64_t)i * 240 + 10, (uint8_t)(0x90 | channel),
                           (uint8_t)(part.key + i % 3), 100);
            writer.message(track, (uint64_t)i * 240 + 200, (uint8_t)(0x80 | channel),
                           (uint8_t)(part.key + i % 3), 0);
        }
    }
    return writer.bytes();
}

class RealMidi : public RenderTool {
protected:
    // Renders a MIDI file as 32-bit float with extra options; empty when the render failed.
    std::vector<float> render(const std::string& midi, const std::string& options = "") {
        // Each call overwrites the same file, but the samples are read into memory before
        // returning, so results of several calls can be compared. The 32-bit float format lets
        // those comparisons be exact.
        std::string out = path("r.wav");
        last = run(path(midi) + " --bits 32f --tail 0.5 " + options + " -o " + out);
        // Not an ASSERT, because those return without a value and this function has one to return.
        // Callers check their first result for emptiness, as two failed renders would otherwise
        // compare equal.
        EXPECT_EQ(last.exitCode, 0) << options << "\n" << last.output;
        return last.exitCode == 0 ? samples(out) : std::vector<float>{};
    }

    // The outcome of the latest render() call, for checks on its printed notices. Calling run()
    // directly does not change it.
    CRun last;
};

// The last notes end at ticks 2840, 1880 and 2360, so the melody on channel 1 outlasts the bass on
// 2 and the drums on 10.
const std::vector<CPart> kBand = {{1, 69, 12}, {2, 45, 8}, {10, 36, 10}};

// Drums on channel 10 used to play the one voice along with the melody.
TEST_F(RealMidi, SeveralChannelsPlayAllButTheDrumsAndSaySo) {
    write("band.mid", song(kBand));
    write("melodic.mid", song({kBand[0], kBand[1]}));
    write("melody.mid", song({kBand[0]}));
    // The melody ends last, so all three files last as long.
    std::vector<float> automatic = render("band.mid");
    ASSERT_FALSE(automatic.empty());
    EXPECT_NE(last.output.find("notes on channels 1 (12 notes), 2 (8 notes), 10 (10 notes); "
                               "playing all but 10 (General MIDI drums)"),
              std::string::npos)
        << last.output;
    EXPECT_NE(last.output.find("--channel N"), std::string::npos) << last.output;
    // The whole notice, with its hint about --channel, has to fit on one line.
    EXPECT_EQ(std::count(last.output.begin(), last.output.end(), '\n'), 1) << last.output;

    // Without drums there are still two channels, so a notice appears here too, though the samples
    // must equal those of the full band.
    std::vector<float> melodic = render("melodic.mid");
    EXPECT_TRUE(last.output.find("channels") != std::string::npos);
    EXPECT_EQ(automatic, melodic);
    // C++ does not fix which of the two renders runs first, so the output checked next may come
    // from either. Both play a single channel and both should print nothing.
    EXPECT_EQ(render("band.mid", "--channel 1"), render("melody.mid"));
    EXPECT_EQ(last.output, "") << "one channel needs no notice";
    // Asking for all channels brings the drums in, hence different samples, and an explicit choice
    // needs no notice.
    EXPECT_NE(render("band.mid", "--channel all"), automatic);
    EXPECT_EQ(last.output, "");
    // The last --channel on the command line replaces earlier ones, and the word "all" is accepted
    // in capitals.
    EXPECT_EQ(render("band.mid", "--channel 10"), render("band.mid", "--channel ALL --channel 10"));
}

TEST_F(RealMidi, AChannelWithoutNotesIsRefused) {
    write("band.mid", song(kBand));
    CRun result = run(path("band.mid") + " --channel 5 -o " + path("out.wav"));
    EXPECT_EQ(result.exitCode, kExitUsage);
    EXPECT_NE(result.output.find("--channel 5 has no notes; notes are on channels 1 (12 notes)"),
              std::string::npos)
        << result.output;
    // The folder holds just the input, so the refusal came without an output file or a temporary
    // one left behind.
    EXPECT_EQ(files(), std::vector<std::string>{"band.mid"});
    EXPECT_EQ(run(path("band.mid") + " --channel 17").exitCode, kExitUsage);
}

// A General MIDI file's program change switched the synth to one of its own programs, and its
// channel volume (controller 7) raised the Volume parameter.
TEST_F(RealMidi, ProgramChangesAndChosenControllersCanBeIgnored) {
    write("plain.mid", song({kBand[0]}));
    // Program change 30, volume 100 and controller 10 at 64. The two files after it carry one of
    // these messages each, to compare with what remains once the others are ignored.
    write("gm.mid", song({kBand[0]}, {{0xC0, 30}, {0xB0, 7, 100}, {0xB0, 10, 64}}));
    write("program.mid", song({kBand[0]}, {{0xC0, 30}}));
    write("pan.mid", song({kBand[0]}, {{0xB0, 10, 64}}));
    std::vector<float> plain = render("plain.mid");
    ASSERT_FALSE(plain.empty());
    // Shows that the extra messages do change the sound; otherwise the equalities below would
    // prove little.
    EXPECT_NE(render("gm.mid"), plain);
    // Compared with pan.mid, not plain.mid, because controller 10 is still in force and the test
    // need not assume that it leaves the samples alone.
    EXPECT_EQ(render("gm.mid", "--ignore-program-changes --ignore-controller 7"),
              render("pan.mid"));
    // The option can be given more than once and each number counts: with 10 and 7 both gone the
    // program change alone is left.
    EXPECT_EQ(render("gm.mid", "--ignore-controller 10 --ignore-controller 7"),
              render("program.mid"));
    EXPECT_EQ(run(path("gm.mid") + " --ignore-controller 128").exitCode, kExitUsage);
}

// Loud renders used to be written clipped at 16 and 24 bits without a word.
TEST_F(RealMidi, ClippedSamplesAreCountedWithTheRemedy) {
    // Full channel volume drives the synth past full scale.
    write("loud.mid", song({kBand[0]}, {{0xB0, 7, 127}}));
    std::vector<float> full = render("loud.mid");
    ASSERT_FALSE(full.empty());
    // Counts single sample values over both interleaved channels. The 16-bit render must report
    // exactly this number, so its clipping count has to use the same measure.
    long over = std::count_if(full.begin(), full.end(), [](float x) { return std::fabs(x) > 1; });
    ASSERT_GT(over, 100) << "the fixture should clip";
    EXPECT_EQ(last.output, "") << "a float file keeps every sample";

    // Not quiet, because the count is also expected in the summary line, which -q leaves out.
    CRun clipped = run(path("loud.mid") + " --tail 0.5 --bits 16 -o " + path("c.wav"), false);
    ASSERT_EQ(clipped.exitCode, 0) << clipped.output;
    EXPECT_NE(clipped.output.find(", " + std::to_string(over) + " samples clipped, "),
              std::string::npos)
        << clipped.output;
    size_t warning = clipped.output.find("warning: " + path("c.wav") + ": " + std::to_string(over) +
                                         " samples clipped");
    ASSERT_NE(warning, std::string::npos) << clipped.output;
    std::string remedy = clipped.output.substr(warning);
    EXPECT_NE(remedy.find("or --bits 32f"), std::string::npos) << remedy;
    size_t gainAt = remedy.find("--gain ");
    ASSERT_NE(gainAt, std::string::npos) << remedy;
    // Skips the seven characters of "--gain " and reads the number after it; atof stops at the
    // first character that does not belong to one.
    double suggested = std::atof(remedy.c_str() + gainAt + 7);
    // Bringing peaks down to full scale takes a negative number of decibels.
    EXPECT_LT(suggested, 0.0);

    // The suggested gain writes the file unclipped; a gain scales every sample.
    CRun fitted = run(path("loud.mid") + " --tail 0.5 --bits 16 --gain " +
                          std::to_string(suggested) + " -o " + path("f.wav"),
                      false);
    ASSERT_EQ(fitted.exitCode, 0) << fitted.output;
    EXPECT_NE(fitted.output.find(", 0 samples clipped, "), std::string::npos) << fitted.output;
    EXPECT_EQ(fitted.output.find("warning"), std::string::npos) << fitted.output;
    std::vector<float> quieter = render("loud.mid", "--gain -6");
    ASSERT_EQ(quieter.size(), full.size());
    // -6 dB is a factor of about 0.501. The power is computed in double and narrowed before
    // multiplying; the comparison below is exact, so the renderer has to scale in a way that gives
    // the same rounding.
    float factor = (float)std::pow(10.0, -6.0 / 20.0);
    size_t differing = 0;
    // Differences are counted and checked once, so that a mismatch gives one failure instead of
    // one for each sample.
    for (size_t i = 0; i < full.size(); ++i)
        differing += quieter[i] != full[i] * factor ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(render("loud.mid", "--gain 0"), full);
}

TEST_F(RealMidi, NonFiniteSamplesAreAnErrorAndWriteNothing) {
    write("melody.mid", song({kBand[0]}));
    // run() has already passed --plugin for the built synth; the second one takes its place.
    CRun result =
        run(path("melody.mid") + " --plugin " + TAVORN_NAN_PLUGIN + " -o " + path("out.wav"));
    EXPECT_EQ(result.exitCode, kExitNonFinite) << result.output;
    // Frame 22050 at 44100 Hz is 0.500 s, the first NaN the test plug-in gives. A frame counted
    // within its block instead of from the start of the song would show here.
    EXPECT_NE(result.output.find("the plug-in gave NaN at 0.500 s (frame 22050)"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    EXPECT_EQ(files(), std::vector<std::string>{"melody.mid"});
    EXPECT_NE(run("--help").output.find("  9    "), std::string::npos);
}

// "-o x.mp3" used to write WAV data under that name.
TEST_F(RealMidi, TheFileNameChoosesTheFileType) {
    write("melody.mid", song({kBand[0]}));
    struct {
        const char* name;
        int format;
        const char* options;
    } cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, ""},
        {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "--bits 16"},
        {"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, ""},
        {"a.AIF", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "--bits 32f"},
        {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, ""},
        {"a.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "--rate 48000"},
        {"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, ""},
        {"wav-named.mp3", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "--format wav --bits 16"},
    };
    for (const auto& c : cases) {
        // sf_format_check judges a whole SF_INFO, so channels and rate are filled in as well.
        // Formats the installed library lacks are passed over, which means this test may cover
        // fewer files on some systems.
        SF_INFO wanted{};
        wanted.format = c.format;
        wanted.channels = 2;
        wanted.samplerate = 48000;
        if (!sf_format_check(&wanted))
            continue; // this libsndfile cannot write it
        CRun result = run(path("melody.mid") + " " + c.options + " -o " + path(c.name));
        ASSERT_EQ(result.exitCode, 0) << c.name << "\n" << result.output;
        SF_INFO info{};
        // For reading, the library fills info from what it finds in the file. That is how the last
        // case can show that --format wins over the name: an .mp3 that holds WAV data.
        SNDFILE* file = sf_open(path(c.name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << c.name << ": " << sf_strerror(nullptr);
        sf_close(file);
        EXPECT_EQ(info.format, c.format) << c.name;
        EXPECT_EQ(info.channels, 2) << c.name;
        // At the default 120 quarters per minute the last note ends at 2840 / 960 = 2.96 s, so
        // more than three seconds can be reached only if the tail was written.
        EXPECT_GT(info.frames, info.samplerate * 3) << c.name; // 3.6 s with the tail
    }

    CRun unknown = run(path("melody.mid") + " -o " + path("a.xyz"));
    EXPECT_EQ(unknown.exitCode, kExitUsage);
    EXPECT_NE(unknown.output.find(path("a.xyz") + ": cannot write files of type 'xyz'; this "
                                                  "libsndfile writes wav, flac, aiff"),
              std::string::npos)
        << unknown.output;
    CRun bare = run(path("melody.mid") + " -o " + path("noextension"));
    EXPECT_EQ(bare.exitCode, kExitUsage);
    EXPECT_NE(bare.output.find("no file type"), std::string::npos) << bare.output;
    // Without --rate 48000, unlike the Opus case in the table. The type itself is known, so this
    // counts as a failed write and not as wrong usage, and the message has to name a rate that
    // works.
    CRun opus = run(path("melody.mid") + " -o " + path("b.opus"));
    EXPECT_EQ(opus.exitCode, kExitWriteFailed);
    EXPECT_NE(opus.output.find("48000"), std::string::npos) << opus.output;
    // Looks for the names as fragments, so a leftover temporary file named after the output would
    // be noticed too.
    for (const std::string& name : files())
        for (const char* refused : {"a.xyz", "noextension", "b.opus"})
            EXPECT_EQ(name.find(refused), std::string::npos) << name;
}

// A displayed value used to be found as the first float the search met that showed it: "Env1
// A=0" stored 9e-12 s, which sounds different from 0.
TEST(ParameterSetter, DisplayedValuesOnTheGridAreStoredExactly) {
    // Loads the plug-in into the test process itself, so the stored value can be read back without
    // passing through printed text.
    CInstrumentLoader loader(TAVORN_PLUGIN, 44100.0f, 512);
    CPluginInstance& plugin = loader.instance();
    CParameterSetter setter(plugin);
    // The last column is the stored 0..1 value and is compared exactly. A text need not fall on
    // the grid: 1200 of 22050 Hz is 0.0544, and 0.054 is stored. For a range centred on zero, as
    // with "M1 Amnt.", 0 is 0.5.
    struct {
        const char* name;
        const char* value;
        float normalised;
    } cases[] = {
        {"Env1 A", "0", 0.0f},   {"Env1 H", "0.25", 0.025f}, {"MEnv1 R", "10", 1.0f},
        {"Volume", "1", 0.2f},   {"Q", "0", 0.0f},           {"F.Param.", "-1", 0.0f},
        {"Cutoff", "0Hz", 0.0f}, {"Cutoff", "1200", 0.054f}, {"Fine 1", "-100", 0.0f},
        {"M1 Amnt.", "0", 0.5f}, {"Env1 S", "1", 1.0f},      {"L1 Speed", "0.5", 0.01f},
    };
    for (const auto& c : cases) {
        setter.set(c.name, c.value, "test");
        VstInt32 index = setter.findIndex(c.name);
        EXPECT_EQ(plugin.getParameter(index), c.normalised) << c.name << "=" << c.value;
    }
}

TEST_F(RenderTool, ListsTheProgramsOfABankAProgramFileAndThePlugin) {
    std::string bank = std::string(TAVORN_SOURCE_DIR) + "/examples/factory.fxb";
    CRun listed = run("--preset " + bank + " --list-programs");
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 128);
    // Numbers are padded to three columns and start at 0; rfind from position 0 makes this a check
    // of the very first line.
    EXPECT_EQ(listed.output.rfind("  0  Acid Bass\n", 0), 0u) << listed.output;
    EXPECT_NE(listed.output.find("\n  5  Sync Bass\n"), std::string::npos) << listed.output;

    // A program file holds a single program, so what was number 5 in the bank is listed as number
    // 0.
    ASSERT_EQ(run("--preset " + bank + " --program 5 --save " + path("five.fxp")).exitCode, 0);
    CRun one = run("--preset " + path("five.fxp") + " --list-programs");
    EXPECT_EQ(one.output, "  0  Sync Bass\n");

    // With no --preset the list comes from the plug-in's own programs.
    CRun own = run("--list-programs");
    ASSERT_EQ(own.exitCode, 0) << own.output;
    EXPECT_EQ(std::count(own.output.begin(), own.output.end(), '\n'), 128);
}

} // namespace
