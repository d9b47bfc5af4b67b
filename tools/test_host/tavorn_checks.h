// The checks the test host runs against a TavornMicro binary through the VST 2.4 interface.
#pragma once

#include <string>

#include "tools/host_common/plugin_library.h"
#include "tools/test_host/check_report.h"

// Identity, record, texts, parameters, programs, chunks, MIDI, automation and hostile input.
void checkTavornInterface(const CPluginLibrary& library, bool expectEditor, CCheckReport& report);

// The name, vendor and product write only the text and its terminator; parameter texts 9 bytes.
void checkIdentityTexts(const CPluginLibrary& library, CCheckReport& report);

// Parameter indices and program numbers outside the instrument's ranges get its own answers:
// "Unknown" names and displays, empty labels, and a refused indexed name that writes nothing.
void checkInstrumentAnswers(const CPluginLibrary& library, CCheckReport& report);
// A Cutoff set before processing is switched on sounds from the first note.
void checkCutoffSetBeforeResume(const CPluginLibrary& library, CCheckReport& report);

// A note's envelope, LFO, arpeggio and glide last as long in seconds at 48000 Hz as at 44100 Hz
// after the rate changes on an instance set up at 44100 Hz.
void checkRateIndependence(const CPluginLibrary& library, CCheckReport& report);

// NaN, infinite and huge levels and pans, set by the host or loaded in chunks and banks: the
// host's values are limited to 0..1, loaded ones keep their bytes and play as 0.
void checkHostileLevels(const CPluginLibrary& library, CCheckReport& report);

// Loaded and driven under the floating-point modes hosts really use (exceptions unmasked, other
// rounding directions): no trap, finite output, the host's mode handed back after every call, and
// every stored record, reading and display text as under round to nearest.
void checkHostFloatModes(const char* path, CCheckReport& report);

// Instances sweeping many sample rates keep only the table sets of the rates in use (and one
// unused); instances at one rate share a set.
void checkTableSetsFollowTheRatesInUse(const CPluginLibrary& library, CCheckReport& report);

// Loading, playing, closing and unloading the binary cycles times leaves the heap as it was.
void checkLoadCycles(const std::string& path, int cycles, CCheckReport& report);

// Renders the fixed scenario and writes it as interleaved little-endian 32-bit floats.
bool renderScenario(const CPluginLibrary& library, const std::string& outputPath);
