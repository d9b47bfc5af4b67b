// tavorn-render: plays a Standard MIDI File through a VST 2.4 instrument and writes an audio
// file.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tools/render/ardour_presets.h"
#include "tools/render/bank_source.h"
#include "tools/render/file_bytes.h"
#include "tools/render/instrument_loader.h"
#include "tools/render/midi_file.h"
#include "tools/render/output_level.h"
#include "tools/render/parameter_setter.h"
#include "tools/render/preset_file.h"
#include "tools/render/progress_meter.h"
#include "tools/render/render_error.h"
#include "tools/render/render_options.h"
#include "tools/render/song_renderer.h"
#include "tools/render/sound_file_writer.h"

namespace {

constexpr size_t kMaxMidiBytes = 64u << 20;   // far beyond any real song
constexpr size_t kMaxPresetBytes = 16u << 20; // a bank chunk of any plug-in fits
constexpr size_t kMaxSourceBytes = 4u << 20;

// Set by the signal handler and handed to the renderer by address. A volatile sig_atomic_t is what
// a handler may portably write while the main code reads it.
volatile sig_atomic_t stopRequested = 0;

// Only sets the flag, because little else is allowed inside a signal handler. The cleanup happens
// in normal code once render() returns.
void requestStop(int) {
    stopRequested = 1;
}

// Prints one row per parameter with its current value, so run() calls it after the preset, bank
// source, program and --set values are in place.
void listParameters(CPluginInstance& plugin) {
    CParameterSetter setter(plugin);
    std::printf("%-5s %-10s %-10s %-6s %s\n", "index", "name", "display", "label", "normalised");
    for (VstInt32 i = 0; i < plugin.effect()->numParams; ++i)
        std::printf("%-5d %-10s %-10s %-6s %.6f\n", (int)i, setter.name(i).c_str(),
                    setter.display(i).c_str(), setter.label(i).c_str(),
                    (double)plugin.getParameter(i));
}

// With onlyCurrent the loop runs once: for current = 5 it goes from 5 to below 6. Otherwise it
// covers 0 to numPrograms - 1.
void listPrograms(CPluginInstance& plugin, bool onlyCurrent) {
    VstInt32 current = (VstInt32)plugin.dispatch(effGetProgram);
    VstInt32 count = plugin.effect()->numPrograms;
    for (VstInt32 i = onlyCurrent ? current : 0; i < (onlyCurrent ? current + 1 : count); ++i) {
        std::string name = plugin.text(effGetProgramNameIndexed, i, 0, kVstMaxProgNameLen + 1);
        // effGetProgramName takes no index and answers for the current program only, so it can
        // stand in for an empty indexed name just at i == current.
        if (name.empty() && i == current)
            name = plugin.text(effGetProgramName, 0, 0, kVstMaxProgNameLen + 1);
        std::printf("%3d  %s\n", (int)i, name.c_str());
    }
}

// One warning line when a fixed-point file clipped, with the gain that would have avoided it.
void warnAboutClipping(const CRenderOptions& options, const COutputLevel& level) {
    if (!options.format.fixedPoint || level.clippedSamples() == 0)
        return;
    char gain[32];
    // The advice is a total, not a correction: with --gain 3.0 and a gainToFit() of -4.2 it prints
    // -1.2, which can be passed as it is.
    std::snprintf(gain, sizeof gain, "%.1f", options.gainDb + level.gainToFit());
    std::fprintf(stderr,
                 "tavorn-render: warning: %s: %lld samples clipped at full scale; render with "
                 "--gain %s%s\n",
                 options.outputPath.c_str(), (long long)level.clippedSamples(), gain,
                 CSoundFormats::takesFloat(options.format) ? " or --bits 32f" : "");
}

// Merges the plug-in's state into the preset file at path. A file that does not exist yet counts
// as empty text, and one larger than kMaxPresetBytes makes readFileBytes throw before anything is
// written.
void saveArdourPresets(const std::string& path, CPluginInstance& plugin) {
    std::error_code missing;
    std::string existing;
    if (std::filesystem::exists(path, missing)) {
        std::vector<uint8_t> bytes = readFileBytes(path, kMaxPresetBytes);
        existing.assign(bytes.begin(), bytes.end());
    }
    std::string text = CArdourPresets::merge(existing, plugin, path);
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code failure;
    // A bare file name has an empty parent path, so there is no folder to create.
    if (!folder.empty())
        std::filesystem::create_directories(folder, failure);
    if (failure)
        throw CRenderError(kExitWriteFailed,
                           path + ": cannot create its folder: " + failure.message());
    writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Plays the song through the plug-in block by block into the output file. The stages are joined by
// the callback given to render(): the renderer produces samples, level processes them and writer
// stores them.
void renderSong(const CRenderOptions& options, const CMidiSong& song, CPluginInstance& plugin,
                const std::string& notice) {
    CSongRenderer renderer(plugin, song, options.sampleRate, options.blockSize, options.tailSeconds,
                           options.maxSeconds, options.midiPath);
    CSoundFileWriter writer(options.outputPath, options.format, (int)options.sampleRate);
    // The meter is live only when stderr is a terminal, so logs and pipes do not fill with
    // progress output. The summary below depends on quiet alone.
    CProgressMeter progress(renderer.totalFrames(), options.sampleRate,
                            !options.quiet && ::isatty(STDERR_FILENO));
    COutputLevel level(options.gainDb, options.sampleRate);
    if (!notice.empty())
        std::fprintf(stderr, "tavorn-render: %s\n", notice.c_str());
    bool complete = renderer.render(
        [&](float* samples, long frames) {
            // level must see the block before the writer does: both use the same buffer, and the
            // peak and clipped count reported later come from here.
            level.process(samples, frames, options.outputPath);
            writer.write(samples, frames);
        },
        &progress, &stopRequested);
    // An interrupted render leaves by this exception, so finish() is reached only with the whole
    // song written.
    if (!complete)
        throw CRenderError(kExitInterrupted, options.outputPath + ": interrupted, nothing written");
    writer.finish();
    // A count of -1 marks a floating-point format, for which clipping is not reported; 0 would
    // mean a fixed-point file without clipped samples.
    std::string summary = progress.finish(options.outputPath, level.peak(),
                                          options.format.fixedPoint ? level.clippedSamples() : -1);
    if (!options.quiet)
        std::fprintf(stderr, "%s\n", summary.c_str());
    warnAboutClipping(options, level);
}

// Carries out the parsed options in a fixed order: inputs, plug-in, sound settings, listings,
// render, saved files. Each step can throw, which ends the run and leaves the later steps undone.
int run(const CRenderOptions& options) {
    // Inputs are read and checked before anything is loaded or written.
    CMidiSong song;
    std::string notice;
    if (!options.midiPath.empty()) {
        song = CMidiFileReader::parse(readFileBytes(options.midiPath, kMaxMidiBytes),
                                      options.midiPath);
        // The notice is kept and printed by renderSong(), so a bad preset or plug-in is reported
        // without it.
        notice = options.selection.apply(song, options.midiPath);
    }
    std::vector<uint8_t> preset;
    if (!options.presetPath.empty())
        preset = readFileBytes(options.presetPath, kMaxPresetBytes);
    std::vector<uint8_t> bankSource;
    if (!options.bankSourcePath.empty())
        bankSource = readFileBytes(options.bankSourcePath, kMaxSourceBytes);

    std::string pluginPath =
        options.pluginPath.empty() ? CInstrumentLoader::defaultPluginPath() : options.pluginPath;
    CInstrumentLoader loader(pluginPath, (float)options.sampleRate, options.blockSize);
    CPluginInstance& plugin = loader.instance();

    // The sound is built in layers, each able to override the one before: preset file, bank
    // source, program choice, then single parameters. Moving the program choice after the
    // assignments would apply them to a different program.
    if (!options.presetPath.empty())
        CPresetFile::load(plugin, preset, options.presetPath);
    if (!options.bankSourcePath.empty())
        CBankSource::apply(plugin, std::string(bankSource.begin(), bankSource.end()),
                           options.bankSourcePath);
    // A negative program means none was asked for. Numbers count from 0, so with 128 programs 127
    // is the last one accepted.
    if (options.program >= 0) {
        if (options.program >= plugin.effect()->numPrograms)
            throw CRenderError(
                kExitUsage, "--program " + std::to_string(options.program) + ": the plug-in has " +
                                std::to_string(plugin.effect()->numPrograms) + " programs");
        plugin.dispatch(effSetProgram, 0, options.program);
    }
    CParameterSetter setter(plugin);
    // Assignments are applied in the order given, so the last one for a parameter wins.
    for (const std::string& assignment : options.assignments)
        setter.setAssignment(assignment, "--set " + assignment);
    if (options.listParameters)
        listParameters(plugin);
    // Without a preset file the vector is empty, and holdsOneProgram() is asked about no bytes at
    // all.
    if (options.listPrograms)
        listPrograms(plugin, CPresetFile::holdsOneProgram(preset));

    if (!options.midiPath.empty())
        renderSong(options, song, plugin, notice);

    // Saving comes after the render, so the files hold the state the plug-in has once the song has
    // played, including what the song's own messages changed.
    if (!options.savePath.empty())
        writeFileAtomically(options.savePath, options.saveBank ? CPresetFile::bankFile(plugin)
                                                               : CPresetFile::programFile(plugin));
    if (!options.ardourPresetsPath.empty())
        saveArdourPresets(options.ardourPresetsPath, plugin);
    return kExitOk;
}

} // namespace

int main(int argc, char** argv) {
    // Installed before any work starts. A signal outside the render only sets the flag; the steps
    // in run() do not look at it themselves.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    try {
        CRenderOptions options = parseRenderOptions(argc, argv);
        if (options.help) {
            std::fputs(kRenderUsage, stdout);
            std::printf("\nThe default instrument here: %s\n",
                        CInstrumentLoader::defaultPluginPath().c_str());
            return kExitOk;
        }
        return run(options);
    } catch (const CRenderError& error) {
        // A CRenderError brings its own exit code. Other standard exceptions, such as a failed
        // allocation, end with kExitWriteFailed.
        std::fprintf(stderr, "tavorn-render: %s\n", error.what());
        return error.exitCode();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavorn-render: %s\n", error.what());
        return kExitWriteFailed;
    }
}
