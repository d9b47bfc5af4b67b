/*
 * Turns the command line into one CRenderOptions. A single loop goes through the arguments from
 * left to right and checks each value as it is stored; repeating an option replaces its earlier
 * value, except for those that collect, such as --set. What depends on several options, such as
 * the default output name and the file format, is settled after the loop, so their order on the
 * command line does not matter. Mistakes found here are thrown through usageError() as
 * CRenderError with kExitUsage.
 */
#include "tools/render/render_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "tools/render/render_error.h"

// The limits and defaults in this text are plain words, not taken from the code: a changed range
// in parseRenderOptions() has to be changed here too.
const char* const kRenderUsage =
    "usage: tavorn-render [options] [input.mid]\n"
    "Plays a Standard MIDI File (format 0 or 1) through a VST 2.4 instrument and writes audio.\n"
    "\n"
    "  -o, --output FILE      audio file; its extension picks the type: wav, flac, aiff, ogg\n"
    "                         (Vorbis), opus (needs --rate 48000), mp3 and the others the\n"
    "                         installed libsndfile writes (default: the input's name with .wav)\n"
    "      --plugin FILE      VST 2.4 instrument binary (default: the TavornMicro.so built\n"
    "                         with this program)\n"
    "      --rate HZ          sample rate, 8000 to 384000 (default 44100)\n"
    "      --block FRAMES     frames per processing block, 1 to 65536 (default 512)\n"
    "      --bits 16|24|32f   sample format of PCM files; 32f (32-bit float) never clips, FLAC\n"
    "                         takes 16 or 24 (default 24)\n"
    "      --format TYPE      file type whatever the output's name (wav, flac, ogg, mp3, ...)\n"
    "      --gain DB          gain applied to the written audio, -100 to 40 (default 0)\n"
    "      --channel N|all    play MIDI channel N (1 to 16) only, or every channel. Default:\n"
    "                         every channel but 10 (General MIDI drums) when the notes are\n"
    "                         on several channels\n"
    "      --ignore-program-changes  drop the file's program changes\n"
    "      --ignore-controller N     drop controller N (0 to 127); repeatable\n"
    "      --preset FILE      load a .fxp program or .fxb bank first\n"
    "      --program N        select program N (0 to 127) after the preset\n"
    "      --set NAME=VALUE   set a parameter after the program; repeatable. VALUE is either\n"
    "                         normalised with a trailing n (\"Cutoff=0.5n\"), or as the plug-in\n"
    "                         shows it, unit optional (\"Cutoff=1200Hz\", \"F.Type=Moog\",\n"
    "                         \"G.Mode=On\"). NAME is a parameter name or index.\n"
    "      --bank-source FILE apply a bank source: blocks of \"Name = ...\" followed by\n"
    "                         \"Parameter = value\" lines, one block per program from 0 on\n"
    "      --tail SECONDS     release time rendered after the last event (default 2)\n"
    "      --max-length SECONDS  refuse songs longer than this (default 3600)\n"
    "      --list-params      print every parameter with its current value and text\n"
    "      --list-programs    print the numbers and names of the programs: of the --preset\n"
    "                         bank, the --preset program, or the plug-in's own\n"
    "      --save FILE        save the state after rendering: .fxp program, .fxb bank\n"
    "      --save-ardour-presets FILE  add the bank's programs to an Ardour presets file, for\n"
    "                         TavornMicro ~/.config/ardour7/presets/vst-1366838626 (made\n"
    "                         when missing; presets already there are kept)\n"
    "  -q, --quiet            no progress bar and no summary line\n"
    "  -h, --help             this text\n"
    "\n"
    "Without an input file nothing is rendered; --list-params, --list-programs,\n"
    "--bank-source, --save and --save-ardour-presets still act. A failure prints one line and "
    "leaves no partial\n"
    "output file. Samples past full scale in a fixed-point file are clipped: the summary\n"
    "counts them and a warning names --gain and --bits 32f.\n"
    "\n"
    "Exit codes:\n"
    "  0    success\n"
    "  2    bad command line (unknown option, bad option value)\n"
    "  3    a file is missing or unreadable\n"
    "  4    malformed or unsupported MIDI file\n"
    "  5    malformed preset, a preset of another plug-in, or one the plug-in refuses\n"
    "  6    unknown parameter name, or a value outside its range\n"
    "  7    the binary is not a VST 2.4 instrument\n"
    "  8    the output could not be written\n"
    "  9    the plug-in produced NaN or infinite samples (nothing is written)\n"
    "  130  interrupted\n";

namespace {

// Never returns, so callers can go on after the call as if the value were good.
[[noreturn]] void usageError(const std::string& problem) {
    throw CRenderError(kExitUsage, problem + " (tavorn-render --help shows the options)");
}

// Accepts both limits. The whole text must be a number: "44100Hz" stops at the H and fails, as do
// an empty text, "inf" and "nan". The message prints the limits without decimals, so they should
// be whole numbers.
double numberOption(const std::string& option, const char* text, double minimum, double maximum) {
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (!*text || *end || !std::isfinite(value) || value < minimum || value > maximum)
        usageError(option + " takes a number from " + std::to_string((long long)minimum) + " to " +
                   std::to_string((long long)maximum) + ", not '" + text + "'");
    return value;
}

// Goes through a double, so "16.0" and "1e3" count as whole numbers while "1.5" does not. The
// range check comes first, which keeps the final cast within int.
int wholeOption(const std::string& option, const char* text, int minimum, int maximum) {
    double value = numberOption(option, text, minimum, maximum);
    if (value != std::floor(value))
        usageError(option + " takes a whole number, not '" + text + "'");
    return (int)value;
}

// Ignores case, so "BANK.FXB" also ends with ".fxb". The length test keeps the pointer from
// starting before a shorter text.
bool endsWith(const std::string& text, const char* suffix) {
    size_t length = std::strlen(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

} // namespace

CRenderOptions parseRenderOptions(int argc, char** argv) {
    CRenderOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Steps i past the value, so each option may call it only once. The next argument is taken
        // whatever it looks like: "--gain -6" works, and "-o -q" writes to a file called "-q".
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "-o" || arg == "--output") {
            options.outputPath = value();
        } else if (arg == "--plugin") {
            options.pluginPath = value();
        } else if (arg == "--rate") {
            options.sampleRate = numberOption(arg, value(), 8000, 384000);
        } else if (arg == "--block") {
            options.blockSize = wholeOption(arg, value(), 1, 65536);
        } else if (arg == "--bits") {
            std::string bits = value();
            if (bits == "16")
                options.bits = ESampleFormat::kInt16;
            else if (bits == "24")
                options.bits = ESampleFormat::kInt24;
            else if (bits == "32f" || bits == "32")
                options.bits = ESampleFormat::kFloat32;
            else
                usageError("--bits takes 16, 24 or 32f, not '" + bits + "'");
            // Tells a --bits given by the user from the default, which options.bits alone cannot
            // show; the choice of format below takes both.
            options.bitsGiven = true;
        } else if (arg == "--format") {
            options.formatName = value();
            // An empty name stands for "not given" after the loop, so an empty value would be
            // silently ignored if it were let through.
            if (options.formatName.empty())
                usageError("--format needs a file type");
        } else if (arg == "--gain") {
            options.gainDb = numberOption(arg, value(), -100, 40);
        } else if (arg == "--channel") {
            std::string channel = value();
            // "all" is matched in any case; anything else must be a whole number from 1 to 16,
            // stored as typed and not counted from 0.
            options.selection.channel = strcasecmp(channel.c_str(), "all") == 0
                                            ? CMidiSelection::kAllChannels
                                            : wholeOption(arg, channel.c_str(), 1, 16);
        } else if (arg == "--ignore-program-changes") {
            options.selection.ignoreProgramChanges = true;
        } else if (arg == "--ignore-controller") {
            options.selection.ignoredControllers.insert(wholeOption(arg, value(), 0, 127));
        } else if (arg == "--preset") {
            options.presetPath = value();
        } else if (arg == "--program") {
            options.program = wholeOption(arg, value(), 0, 127);
        } else if (arg == "--set") {
            // Kept as text in the order given. The plug-in's parameters are not known here, so a
            // wrong name or value is not noticed at this point.
            options.assignments.push_back(value());
        } else if (arg == "--bank-source") {
            options.bankSourcePath = value();
        } else if (arg == "--tail") {
            options.tailSeconds = numberOption(arg, value(), 0, 600);
        } else if (arg == "--max-length") {
            options.maxSeconds = numberOption(arg, value(), 1, 86400);
        } else if (arg == "--list-params") {
            options.listParameters = true;
        } else if (arg == "--list-programs") {
            options.listPrograms = true;
        } else if (arg == "--save") {
            options.savePath = value();
            // The extension alone decides between bank and program, so any other name is refused
            // while the command line is read, not after a long render.
            options.saveBank = endsWith(options.savePath, ".fxb");
            if (!options.saveBank && !endsWith(options.savePath, ".fxp"))
                usageError("--save takes a .fxp or .fxb file name, not '" + options.savePath + "'");
        } else if (arg == "--save-ardour-presets") {
            options.ardourPresetsPath = value();
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Comes after the known options, so whatever still starts with a dash is an error. A
            // lone "-" is too short for this test and counts as the input file's name.
            usageError("unknown option " + arg);
        } else if (options.midiPath.empty()) {
            options.midiPath = arg;
        } else {
            usageError("more than one input file ('" + options.midiPath + "', '" + arg + "')");
        }
    }
    // Help skips the checks below, so it needs no input file. A bad option anywhere on the line
    // still fails, because the loop has read all of it by now.
    if (options.help)
        return options;
    if (options.midiPath.empty() && !options.listParameters && !options.listPrograms &&
        options.savePath.empty() && options.ardourPresetsPath.empty())
        usageError("no input MIDI file");
    if (!options.midiPath.empty() && options.outputPath.empty()) {
        std::string base = options.midiPath;
        // Only a dot after the last slash starts an extension: "songs/v1.2/tune.mid" becomes
        // "songs/v1.2/tune.wav", and "songs/v1.2/tune" gets ".wav" added instead of being cut at
        // "v1".
        size_t slash = base.find_last_of('/');
        size_t dot = base.find_last_of('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            base.erase(dot);
        options.outputPath = base + ".wav";
    }
    // Has to follow the default output name, whose extension picks the type when --format is
    // absent. Without an input file no format is chosen. The last argument is the text that
    // decided the type, "--format flac" or the output path.
    if (!options.midiPath.empty()) {
        bool named = !options.formatName.empty();
        options.format = CSoundFormats::choose(
            named ? options.formatName : CSoundFormats::typeOfPath(options.outputPath),
            options.bits, options.bitsGiven,
            named ? "--format " + options.formatName : options.outputPath);
    }
    return options;
}
