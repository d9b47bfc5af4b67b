// The failures tavorn-render reports: one line naming the file and the problem, and an exit code
// per class of error so that scripts can tell them apart.
#pragma once

#include <stdexcept>
#include <string>

enum ERenderExit : int {
    kExitOk = 0,
    kExitUsage = 2,         // unknown option, missing or malformed option value
    kExitUnreadable = 3,    // a file that is missing or cannot be read
    kExitBadMidi = 4,       // a malformed or unsupported MIDI file
    kExitBadPreset = 5,     // a malformed preset, or one the plug-in refuses
    kExitBadParameter = 6,  // an unknown parameter name or a value outside its range
    kExitBadPlugin = 7,     // a binary that is not a VST 2.4 instrument
    kExitWriteFailed = 8,   // the output could not be written
    kExitNonFinite = 9,     // the plug-in produced NaN or infinite samples
    kExitInterrupted = 130, // stopped by a signal; no output is left behind
};

class CRenderError : public std::runtime_error {
public:
    CRenderError(ERenderExit exitCode, const std::string& message)
        : std::runtime_error(message), code(exitCode) {}
    ERenderExit exitCode() const { return code; }

private:
    ERenderExit code;
};
