// Program selection and naming, and the state chunks: the current record (332 bytes) or the
// whole bank (42496 bytes), in the record layout, exchanged as the plug-in's own memory.
#include <cstring>

#include "engine/tavorn_synth.h"
#include "plugin/padded_text.h"

namespace {

// Program names take and give at most 24 characters (the VST 2.4 limit).
constexpr int kProgramNameChars = 24;

bool isProgramNumber(VstInt32 program) {
    return static_cast<uint32_t>(program) < static_cast<uint32_t>(kNumPrograms);
}

} // namespace

void CTavornSynth::setProgram(VstInt32 program) {
    if (isProgramNumber(program)) {
        applyProgram(program);
    }
}

VstInt32 CTavornSynth::getProgram() {
    return currentProgram;
}

// Bytes 25 to 63 of the name field keep what they hold.
void CTavornSynth::setProgramName(char* name) {
    if (name != nullptr) {
        copyPaddedText(programs[currentProgram].name, name, kProgramNameChars);
    }
}

void CTavornSynth::getProgramName(char* name) {
    copyPaddedText(name, programs[currentProgram].name, kProgramNameChars);
}

bool CTavornSynth::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    if (!isProgramNumber(index)) {
        return false;
    }
    copyPaddedText(text, programs[index].name, kProgramNameChars);
    return true;
}

VstInt32 CTavornSynth::getChunk(void** data, bool isPreset) {
    if (isPreset) {
        *data = &programs[currentProgram];
        return kProgramBytes;
    }
    *data = programs;
    return kBankBytes;
}

// Takes a chunk of exactly the size of its kind, then applies the current program and sets
// every parameter to its own reading, which brings the current record's list indices, switch
// bytes, filter mode and cutoff into range. Other records of a bank stay as loaded; their
// values are limited when they are applied.
VstInt32 CTavornSynth::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
    const VstInt32 expected = isPreset ? kProgramBytes : kBankBytes;
    if (data == nullptr || byteSize != expected) {
        return 0;
    }
    // The host may hand back the very memory getChunk gave it, so the copy may overlap.
    void* target = isPreset ? static_cast<void*>(&programs[currentProgram]) : programs;
    std::memmove(target, data, static_cast<size_t>(byteSize));
    applyProgram(currentProgram);
    for (VstInt32 index = 0; index < kNumParams; ++index) {
        storeParameter(index, getParameter(index));
    }
    return byteSize;
}
