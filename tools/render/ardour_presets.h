// Ardour's user presets of a VST 2.4 plug-in that keeps chunks: an XML file
// (~/.config/ardour7/presets/vst-<unique id in decimal>) holding one ChunkPreset element per
// preset, its program chunk in base64. Ardour 7 imports no VST bank files, but lists these
// presets in its plug-in windows, so writing a bank's programs there makes them reachable.
#pragma once

#include <string>

class CPluginInstance;

class CArdourPresets {
public:
    // The presets file with every program of the plug-in's bank added as a preset named as the
    // program, after the presets of existing (the file's current text, or "" for a new file).
    // Programs whose name is already a preset label there are left out. Throws CRenderError
    // (kExitBadPreset) for a plug-in without chunks or an existing text that is no presets file.
    static std::string merge(const std::string& existing, CPluginInstance& plugin,
                             const std::string& fileName);

    // The file name Ardour looks for: "vst-" and the unique id in decimal.
    static std::string fileName(CPluginInstance& plugin);
};
