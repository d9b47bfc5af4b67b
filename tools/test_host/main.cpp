// tavorn-test-host: a VST 2.4 host for tests. It loads a plug-in binary as a host does and
//   check PLUGIN [--editor yes|no]   checks TavornMicro's whole host interface
//   rates PLUGIN                     checks timing after a sample-rate change and the table
//                                    sets a sweep of rates keeps
//   fpmodes PLUGIN                   checks the plug-in under hosts' floating-point modes
//   levels PLUGIN                    checks NaN, infinite and huge levels and pans
//   unloads PLUGIN [CYCLES]          checks that load and unload cycles leave no memory behind
//   render PLUGIN OUT                renders the fixed scenario to OUT (float32 stereo)
//   compare A B TOLERANCE            compares two renders sample by sample (0: the same bits)
//   play PLUGIN NOTE HZ [I=V ...]    plays NOTE on any synth (parameters I set to V first) and
//                                    checks that it sounds at HZ (0: any pitch)
//   pitch WAV HZ FROM TO             checks the pitch of a WAV file between FROM and TO seconds
//   level WAV REFERENCE FROM TO DB   checks that a WAV file's RMS level between FROM and TO
//                                    seconds is within DB of a reference WAV's
//   bench PLUGIN [--peer P | --twin T] [--bank FXB --programs N] [--rounds N] [--only TEXT]
//         [--quick]
//                                    prints ns per frame of each scenario and its ratio to P
//                                    (or to T, another build playing the same scenario)
//   startup PLUGIN RATE              prints start-up times of two instances and heap per instance
// Each check command prints one line per check and exits 0 when all passed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/signal_analysis.h"
#include "tools/test_host/speed_bench.h"
#include "tools/test_host/tavorn_checks.h"

namespace {

constexpr double kPitchToleranceCents = 20.0;

int usage() {
    std::fprintf(
        stderr,
        "usage: tavorn-test-host check|rates|unloads|render|compare|play|pitch|level|bench|startup "
        "...\n");
    return 2;
}

bool loadOrReport(CPluginLibrary& library, const char* path, CCheckReport& report) {
    bool loaded = library.load(path);
    report.check(loaded, std::string("load ") + path, library.error());
    return loaded;
}

std::vector<float> readFloats(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

int compareRenders(const char* a, const char* b, double tolerance) {
    CCheckReport report;
    std::vector<float> first = readFloats(a), second = readFloats(b);
    report.check(!first.empty() && first.size() == second.size(), "renders have equal length",
                 std::to_string(first.size()) + " and " + std::to_string(second.size()));
    double worst = 0.0, level = 0.0;
    size_t worstAt = 0;
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i) {
        double difference = std::fabs((double)first[i] - (double)second[i]);
        if (!(difference <= worst)) {
            worst = difference;
            worstAt = i;
        }
        level = std::max(level, std::fabs((double)first[i]));
    }
    report.check(level > 1e-3, "the render is not silent");
    if (tolerance > 0.0) {
        report.check(worst <= tolerance, "renders agree within " + std::to_string(tolerance),
                     "largest difference " + std::to_string(worst) + " at sample " +
                         std::to_string(worstAt));
        return report.finish();
    }
    // Tolerance 0: the same bits, sample by sample (a zero's sign included).
    const size_t length = std::min(first.size(), second.size());
    size_t differ = 0;
    while (differ < length && std::memcmp(&first[differ], &second[differ], sizeof(float)) == 0)
        ++differ;
    report.check(differ == length, "renders are the same bits",
                 "first difference at sample " + std::to_string(differ));
    return report.finish();
}

int playNote(const char* path, int note, double expectedHz, int argc, char** argv) {
    CCheckReport report;
    CPluginLibrary library;
    if (!loadOrReport(library, path, report))
        return report.finish();
    CHostCallback host;
    auto plugin = CPluginInstance::create(library, host);
    if (!report.check(plugin != nullptr, "the entry point gives a record"))
        return report.finish();
    const AEffect* e = plugin->effect();
    std::printf("# %s by %s: %d parameters, %d programs, %d in, %d out, flags 0x%x\n",
                plugin->text(effGetEffectName).c_str(), plugin->text(effGetVendorString).c_str(),
                e->numParams, e->numPrograms, e->numInputs, e->numOutputs, e->flags);
    report.check((e->flags & effFlagsIsSynth) && e->numOutputs >= 1 && e->processReplacing,
                 "an instrument with outputs and processReplacing");
    bool named = true;
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        std::string name = plugin->text(effGetParamName, i);
        named = named && !name.empty();
        std::printf("# parameter %d %s = %g\n", i, name.c_str(), plugin->getParameter(i));
    }
    report.check(named, "every parameter has a name");
    plugin->start(44100.0f, 256);
    for (int i = 0; i < argc; ++i) {
        VstInt32 index = 0;
        float value = 0;
        if (std::sscanf(argv[i], "%d=%f", &index, &value) == 2)
            plugin->setParameter(index, value);
    }
    std::vector<float> left, right;
    plugin->render({{64, 0x90, (unsigned char)note, 100}, {33075, 0x80, (unsigned char)note, 0}},
                   44100, 256, left, right);
    double level = rootMeanSquare(left.data() + 4410, 22050);
    bool finite = true;
    for (float sample : left)
        finite = finite && std::isfinite(sample);
    report.check(level > 1e-4 && finite, "the note sounds", "rms " + std::to_string(level));
    if (expectedHz > 0) {
        double hz = estimateFundamental(left.data() + 8820, 8192, 44100.0);
        report.check(std::fabs(centsBetween(hz, expectedHz)) < kPitchToleranceCents,
                     "the note sounds at " + std::to_string(expectedHz) + " Hz",
                     "measured " + std::to_string(hz) + " Hz");
    }
    plugin->close();
    return report.finish();
}

int checkWavPitch(const char* path, double expectedHz, double from, double to) {
    CCheckReport report;
    CWavAudio audio;
    std::string error;
    if (!report.check(readWav(path, audio, error), std::string("read ") + path, error))
        return report.finish();
    size_t begin = (size_t)std::max(0.0, from * audio.sampleRate);
    size_t end = std::min(audio.mono.size(), (size_t)std::max(0.0, to * audio.sampleRate));
    report.check(end > begin + 4096, "the file covers the window",
                 std::to_string(audio.mono.size()) + " frames");
    if (end <= begin + 4096)
        return report.finish();
    double level = rootMeanSquare(audio.mono.data() + begin, end - begin);
    report.check(level > 1e-3, "the window is not silent", "rms " + std::to_string(level));
    double hz = estimateFundamental(audio.mono.data() + begin, end - begin, audio.sampleRate);
    report.check(std::fabs(centsBetween(hz, expectedHz)) < kPitchToleranceCents,
                 "pitch is " + std::to_string(expectedHz) + " Hz",
                 "measured " + std::to_string(hz) + " Hz");
    return report.finish();
}

int checkWavLevel(const char* path, const char* referencePath, double from, double to,
                  double toleranceDb) {
    CCheckReport report;
    double levels[2] = {0.0, 0.0};
    const char* paths[2] = {path, referencePath};
    for (int i = 0; i < 2; ++i) {
        CWavAudio audio;
        std::string error;
        if (!report.check(readWav(paths[i], audio, error), std::string("read ") + paths[i], error))
            return report.finish();
        size_t begin = (size_t)std::max(0.0, from * audio.sampleRate);
        size_t end = std::min(audio.mono.size(), (size_t)std::max(0.0, to * audio.sampleRate));
        if (!report.check(end > begin, std::string(paths[i]) + " covers the window"))
            return report.finish();
        levels[i] = rootMeanSquare(audio.mono.data() + begin, end - begin);
    }
    double difference = 20.0 * std::log10(std::max(levels[0], 1e-12) / std::max(levels[1], 1e-12));
    report.check(std::fabs(difference) <= toleranceDb,
                 "level within " + std::to_string(toleranceDb) + " dB of the reference",
                 "rms " + std::to_string(levels[0]) + ", reference " + std::to_string(levels[1]) +
                     " (" + std::to_string(difference) + " dB)");
    return report.finish();
}

int benchRendering(int argc, char** argv) {
    CSpeedBenchOptions options;
    const char* peerPath = nullptr;
    const char* twinPath = nullptr;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--peer" && hasValue)
            peerPath = argv[++i];
        else if (option == "--twin" && hasValue)
            twinPath = argv[++i];
        else if (option == "--bank" && hasValue)
            options.bankPath = argv[++i];
        else if (option == "--programs" && hasValue)
            options.factoryPrograms = std::atoi(argv[++i]);
        else if (option == "--rounds" && hasValue)
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (option == "--only" && hasValue)
            options.only = argv[++i];
        else if (option == "--quick")
            options.quick = true;
        else
            return usage();
    }
    if (peerPath && twinPath)
        return usage();
    CPluginLibrary library, peer, twin;
    const char* otherPath = peerPath ? peerPath : twinPath;
    CPluginLibrary& other = peerPath ? peer : twin;
    if (!library.load(argv[2]) || (otherPath && !other.load(otherPath))) {
        std::fprintf(stderr, "cannot load %s\n",
                     library.isLoaded() ? otherPath : library.error().c_str());
        return 1;
    }
    return runRenderBench(library, peerPath ? &peer : nullptr, twinPath ? &twin : nullptr, options);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    std::string command = argv[1];
    if (command == "compare" && argc >= 5)
        return compareRenders(argv[2], argv[3], std::atof(argv[4]));
    if (command == "pitch" && argc >= 6)
        return checkWavPitch(argv[2], std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]));
    if (command == "level" && argc >= 7)
        return checkWavLevel(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]),
                             std::atof(argv[6]));
    if (command == "bench")
        return benchRendering(argc, argv);
    if (command == "startup" && argc >= 4) {
        CPluginLibrary library;
        if (!library.load(argv[2])) {
            std::fprintf(stderr, "%s\n", library.error().c_str());
            return 1;
        }
        return runStartupBench(library, (float)std::atof(argv[3]));
    }
    if (command == "play" && argc >= 5)
        return playNote(argv[2], std::atoi(argv[3]), std::atof(argv[4]), argc - 5, argv + 5);

    CCheckReport report;
    CPluginLibrary library;
    if (command == "check") {
        bool expectEditor =
            argc >= 5 && std::strcmp(argv[3], "--editor") == 0 && std::strcmp(argv[4], "yes") == 0;
        if (loadOrReport(library, argv[2], report)) {
            checkTavornInterface(library, expectEditor, report);
            checkIdentityTexts(library, report);
            checkInstrumentAnswers(library, report);
            checkCutoffSetBeforeResume(library, report);
        }
        return report.finish();
    }
    if (command == "rates") {
        if (loadOrReport(library, argv[2], report)) {
            checkRateIndependence(library, report);
            checkTableSetsFollowTheRatesInUse(library, report);
        }
        return report.finish();
    }
    if (command == "unloads") {
        checkLoadCycles(argv[2], argc >= 4 ? std::atoi(argv[3]) : 300, report);
        return report.finish();
    }
    if (command == "fpmodes") {
        checkHostFloatModes(argv[2], report);
        return report.finish();
    }
    if (command == "levels") {
        if (loadOrReport(library, argv[2], report))
            checkHostileLevels(library, report);
        return report.finish();
    }
    if (command == "render" && argc >= 4) {
        if (loadOrReport(library, argv[2], report))
            report.check(renderScenario(library, argv[3]),
                         "render the scenario to " + std::string(argv[3]));
        return report.finish();
    }
    return usage();
}
