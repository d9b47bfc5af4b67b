// The designed programs of the factory bank, played through the built plug-in by tavorn-render
// on the levelling phrase: each uses the feature its name promises audibly, and all play at one
// loudness without reaching full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <vector>

#include "tools/loudness/loudness_meter.h"

namespace {

// The level every designed program plays at on the phrase, integrated, and the limits.
constexpr double kTargetLufs = -18.0;
constexpr double kToleranceLu = 3.0;
constexpr double kPeakLimitDbfs = -1.0;
// A feature counts as audible when switching it off changes the sound by more than a faint
// residue: the difference must be louder than the program less this.
constexpr double kAudibleDifferenceLu = 20.0;

const std::string kSource = TAVORN_SOURCE_DIR;

// One block of the bank source: the program's number, name and "Parameter = value" lines.
struct CDesignedProgram {
    int number = 0;
    std::string name;
    std::map<std::string, std::string> settings;

    std::string setting(const std::string& parameter) const {
        auto found = settings.find(parameter);
        return found == settings.end() ? "" : found->second;
    }
    // "M2 Dest." for slot 2, field "Dest."; "Wave 3" for panel 3, field "Wave".
    std::string slotSetting(int slot, const char* field) const {
        return setting(std::string("M") + char('0' + slot) + " " + field);
    }
    std::string panelSetting(const char* field, int panel) const {
        return setting(std::string(field) + " " + char('0' + panel));
    }
    bool namesWord(const std::string& word) const {
        std::istringstream words(name);
        for (std::string w; words >> w;)
            if (w == word)
                return true;
        return false;
    }
};

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<CDesignedProgram> designedPrograms() {
    std::ifstream source(kSource + "/examples/factory_bank.txt");
    std::vector<CDesignedProgram> programs;
    for (std::string line; std::getline(source, line);) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "Name") {
            programs.push_back({(int)programs.size(), value, {}});
        } else if (!programs.empty()) {
            programs.back().settings[key] = value;
        }
    }
    return programs;
}

// Renders programs of the committed factory bank on the phrase into a temporary folder.
class FactorySounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/tavorn-sounds-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        phrase = dir + "/phrase.mid";
        const std::string compile =
            std::string(TAVORN_SCORE_EXE) + " " + kSource + "/examples/level_phrase.txt " + phrase;
        ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
        programs = designedPrograms();
        ASSERT_GE(programs.size(), 32u);
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }

    // The interleaved stereo samples of a program with parameters set after it is selected.
    static std::vector<float> render(int program, const std::vector<std::string>& settings = {}) {
        const std::string out = dir + "/program.wav";
        std::string command = std::string(TAVORN_RENDER_EXE) + " -q --plugin " + TAVORN_PLUGIN +
                              " --bits 32f --tail 2 --preset " + kSource +
                              "/examples/factory.fxb --program " + std::to_string(program);
        for (const std::string& setting : settings)
            command += " --set '" + setting + "'";
        command += " -o " + out + " " + phrase;
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << command;
            return {};
        }
        SF_INFO info{};
        SNDFILE* sound = sf_open(out.c_str(), SFM_READ, &info);
        if (!sound || info.channels != 2 || info.samplerate != 44100) {
            ADD_FAILURE() << "unreadable render " << out;
            return {};
        }
        std::vector<float> samples((size_t)info.frames * 2);
        sf_readf_float(sound, samples.data(), info.frames);
        sf_close(sound);
        return samples;
    }

    static CLoudnessMeter measure(const std::vector<float>& samples) {
        CLoudnessMeter meter(44100.0, 2);
        meter.add(samples.data(), samples.size() / 2);
        return meter;
    }

    static std::string dir;
    static std::string phrase;
    static std::vector<CDesignedProgram> programs;
};

std::string FactorySounds::dir;
std::string FactorySounds::phrase;
std::vector<CDesignedProgram> FactorySounds::programs;

// The assignments that switch every oscillator's switch of one kind off: "Sync 1=Off" ...
std::vector<std::string> allSwitchesOff(const std::string& kind) {
    std::vector<std::string> settings;
    for (int osc = 1; osc <= 3; ++osc)
        settings.push_back(kind + " " + std::to_string(osc) + "=Off");
    return settings;
}

// A feature that a word of a program's name promises, and how to switch it off in that program.
struct CFeature {
    const char* word;
    std::vector<std::string> (*switchOff)(const CDesignedProgram&);
};

std::vector<std::string> syncOff(const CDesignedProgram&) {
    return allSwitchesOff("Sync");
}
std::vector<std::string> ringOff(const CDesignedProgram&) {
    return allSwitchesOff("Ring");
}
std::vector<std::string> arpeggioOff(const CDesignedProgram&) {
    return {"A.Mode=Off"};
}
std::vector<std::string> glideOff(const CDesignedProgram&) {
    return {"G.Mode=Off"};
}
std::vector<std::string> filterOff(const CDesignedProgram&) {
    return {"F.Type=None"};
}
// Pulse-width modulation: every slot that targets a pulse width loses its source.
std::vector<std::string> pulseWidthModulationOff(const CDesignedProgram& program) {
    std::vector<std::string> settings;
    for (int slot = 1; slot <= 4; ++slot)
        if (program.slotSetting(slot, "Dest.").rfind("PW ", 0) == 0)
            settings.push_back("M" + std::to_string(slot) + " Src.=None");
    return settings;
}
// Noise: every oscillator that plays it falls silent.
std::vector<std::string> noiseOff(const CDesignedProgram& program) {
    std::vector<std::string> settings;
    for (int osc = 1; osc <= 3; ++osc)
        if (program.panelSetting("Wave", osc) == "Noise")
            settings.push_back("Volume " + std::to_string(osc) + "=0");
    return settings;
}

// The filter types by their displayed names; the word "Filter" promises any of them.
const char* const kFilterTypes[] = {"Dirty", "Moog", "Moog2", "Ch12db", "x0x", "8580", "Bw24db"};

const CFeature kFeatures[] = {
    {"Sync", syncOff},
    {"Ring", ringOff},
    {"Arp", arpeggioOff},
    {"Glide", glideOff},
    {"PWM", pulseWidthModulationOff},
    {"Noise", noiseOff},
    {"Filter", filterOff},
    {"Dirty", filterOff},
    {"Moog", filterOff},
    {"Moog2", filterOff},
    {"Ch12db", filterOff},
    {"x0x", filterOff},
    {"8580", filterOff},
    {"Bw24db", filterOff},
};

TEST_F(FactorySounds, ProgramsUseTheFeatureTheirNamePromises) {
    int checked = 0;
    for (const CDesignedProgram& program : programs) {
        for (const CFeature& feature : kFeatures) {
            if (!program.namesWord(feature.word))
                continue;
            SCOPED_TRACE(program.name + ", " + feature.word + " off");
            ++checked;
            const std::vector<std::string> off = feature.switchOff(program);
            EXPECT_FALSE(off.empty()) << "nothing in the program to switch off";
            if (off.empty())
                continue;
            const std::vector<float> with = render(program.number);
            const std::vector<float> without = render(program.number, off);
            ASSERT_EQ(with.size(), without.size());
            std::vector<float> difference(with.size());
            for (size_t i = 0; i < with.size(); ++i)
                difference[i] = with[i] - without[i];
            const bool identical = with == without;
            EXPECT_FALSE(identical) << "renders bit-identically without it";
            if (identical)
                continue;
            EXPECT_GT(measure(difference).integratedLufs(),
                      measure(with).integratedLufs() - kAudibleDifferenceLu)
                << "switching it off hardly changes the sound";
        }
    }
    EXPECT_GE(checked, 20);
}

// A program named for a filter type uses that type.
TEST_F(FactorySounds, ProgramsNamedForAFilterTypeUseIt) {
    for (const CDesignedProgram& program : programs) {
        for (const char* type : kFilterTypes) {
            if (program.namesWord(type)) {
                EXPECT_EQ(program.setting("F.Type"), type) << program.name;
            }
        }
    }
}

// Hard sync is heard as a sweep only when the synced oscillator (the one after the panel whose
// Sync switch is on) is the one a modulation slot sweeps in pitch; "Sync Bass" and "Sync Keys"
// once synced another one.
TEST_F(FactorySounds, SyncedOscillatorIsTheOneItsPitchModulationSweeps) {
    for (const CDesignedProgram& program : programs) {
        for (int panel = 1; panel <= 3; ++panel) {
            if (program.panelSetting("Sync", panel) != "On")
                continue;
            const std::string slavePitch = std::string("Pitch") + char('0' + panel % 3 + 1);
            bool swept = false;
            for (int slot = 1; slot <= 4; ++slot) {
                const std::string source = program.slotSetting(slot, "Src.");
                swept = swept || (program.slotSetting(slot, "Dest.") == slavePitch &&
                                  !source.empty() && source != "None");
            }
            EXPECT_TRUE(swept) << program.name << ": Sync " << panel << " syncs oscillator "
                               << panel % 3 + 1 << ", which no slot sweeps in pitch";
        }
    }
}

TEST_F(FactorySounds, DesignedProgramsPlayAtOneLevelBelowFullScale) {
    double quietest = 0.0, loudest = -100.0;
    for (const CDesignedProgram& program : programs) {
        const CLoudnessMeter meter = measure(render(program.number));
        const double lufs = meter.integratedLufs();
        EXPECT_NEAR(lufs, kTargetLufs, kToleranceLu) << program.name;
        EXPECT_LE(meter.samplePeakDbfs(), kPeakLimitDbfs) << program.name;
        quietest = std::min(quietest, lufs);
        loudest = std::max(loudest, lufs);
    }
    std::printf("factory programs from %.2f to %.2f LUFS (target %.1f)\n", quietest, loudest,
                kTargetLufs);
}

} // namespace
