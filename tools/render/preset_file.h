// The VST preset files: .fxp holds one program, .fxb the bank, each either as a parameter list
// (FxCk, FxBk) or as the plug-in's opaque chunk (FPCh, FBCh). All header fields are big-endian.
// Plug-ins with program chunks are saved in the chunk forms, others as parameter lists; both
// forms are read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPluginInstance;

class CPresetFile {
public:
    // Loads a program or bank file into the plug-in, whichever the file holds; throws
    // CRenderError (kExitBadPreset) naming the file and the problem.
    static void load(CPluginInstance& plugin, const std::vector<uint8_t>& bytes,
                     const std::string& fileName);

    // Whether the bytes are a program file (.fxp) rather than a bank; false for empty bytes.
    static bool holdsOneProgram(const std::vector<uint8_t>& bytes);

    // The current program, or the whole bank, as a preset file.
    static std::vector<uint8_t> programFile(CPluginInstance& plugin);
    static std::vector<uint8_t> bankFile(CPluginInstance& plugin);

    // Four-character codes as text, for messages: 'QxMb'.
    static std::string fourCharText(int32_t code);
};
