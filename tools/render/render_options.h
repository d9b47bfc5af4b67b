// The command line of tavorn-render.
#pragma once

#include <string>
#include <vector>

#include "tools/render/midi_selection.h"
#include "tools/render/sound_formats.h"

struct CRenderOptions {
    std::string midiPath;   // empty: no render (listing, saving or building a bank only)
    std::string outputPath; // default: the MIDI file's name with .wav
    std::string pluginPath; // default: the TavornMicro binary built beside the program
    double sampleRate = 44100.0;
    int blockSize = 512;
    ESampleFormat bits = ESampleFormat::kInt24;
    bool bitsGiven = false;
    std::string formatName; // --format; empty: from the output's extension
    CSoundFormat format;    // resolved from the two above when there is an output
    double gainDb = 0.0;
    CMidiSelection selection;
    std::string presetPath;
    int program = -1; // -1: keep the plug-in's (or the preset's) current program
    std::vector<std::string> assignments;
    std::string bankSourcePath;
    double tailSeconds = 2.0;
    double maxSeconds = 3600.0;
    bool listParameters = false;
    bool listPrograms = false;
    std::string savePath;
    bool saveBank = false;         // savePath names a .fxb bank, else a .fxp program
    std::string ardourPresetsPath; // Ardour's presets file to add the bank's programs to
    bool quiet = false;
    bool help = false;
};

// Throws CRenderError (kExitUsage) for an unknown option or a bad option value.
CRenderOptions parseRenderOptions(int argc, char** argv);

extern const char* const kRenderUsage;
