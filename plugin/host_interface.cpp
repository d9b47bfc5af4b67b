// The identity and capabilities CTavornSynth reports to its host.
#include "engine/tavorn_synth.h"
#include "plugin/padded_text.h"

#include <cstring>

namespace {

constexpr const char* kEffectName = "TavornMicro";
constexpr const char* kVendorName = "Brumek Software";
constexpr const char* kProductName = "TavornMicro";
constexpr VstInt32 kVendorVersion = 1000;

// The only can-do texts answered yes; the comparison is exact (case and length).
constexpr const char* kSupportedFeatures[] = {"receiveVstEvents", "receiveVstMidiEvent"};

} // namespace

bool CTavornSynth::getEffectName(char* name) {
    copyTerminatedText(name, kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool CTavornSynth::getVendorString(char* text) {
    copyTerminatedText(text, kVendorName, kVstMaxVendorStrLen);
    return true;
}

bool CTavornSynth::getProductString(char* text) {
    copyTerminatedText(text, kProductName, kVstMaxProductStrLen);
    return true;
}

VstInt32 CTavornSynth::getVendorVersion() {
    return kVendorVersion;
}

VstInt32 CTavornSynth::canDo(char* text) {
    for (const char* feature : kSupportedFeatures)
        if (std::strcmp(text, feature) == 0)
            return 1;
    return -1;
}

// All sixteen channels are played alike, so one channel is announced.
VstInt32 CTavornSynth::getNumMidiInputChannels() {
    return 1;
}
