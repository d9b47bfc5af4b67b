// The host side of the VST 2.4 callback: answers the plug-in's questions (version, sample rate,
// block size, can-do) and records what the plug-in reports (automation, begin/end edit, the
// MIDI wish), so that a test or tool can check it afterwards.
#pragma once

#include <vector>

#include "vst/aeffect.h"

// One call the plug-in made to the host.
struct CHostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    // For audioMasterAutomate: the plug-in's getParameter(index) at the time of the call. Some
    // plug-ins pass opt in the wrong register, so this is the value to rely on.
    float parameterValue;
};

class CHostCallback {
public:
    // The answer to audioMasterVersion; 0 plays a host too old for the plug-in.
    VstIntPtr versionAnswer = 2400;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 512;
    // The answer to audioMasterGetTime: the host's transport record (a VstTimeInfo), or null.
    void* timeInfo = nullptr;

    // The function handed to the plug-in's entry point. It finds its CHostCallback through
    // AEffect::user, or, while the entry point runs and user is not set yet, through the one
    // made current with CCurrentHost on this thread.
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt);

    // Calls recorded so far (automate, begin/end edit, want MIDI, and every other opcode).
    const std::vector<CHostCall>& calls() const { return recorded; }
    std::vector<CHostCall> callsOf(VstInt32 opcode) const;
    int countOf(VstInt32 opcode) const;
    void clear() { recorded.clear(); }

private:
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt);

    std::vector<CHostCall> recorded;
};

// Makes a CHostCallback the one callback() uses for plug-ins whose AEffect::user is unset (during
// the entry point) on this thread, for the lifetime of this object.
class CCurrentHost {
public:
    explicit CCurrentHost(CHostCallback* host);
    ~CCurrentHost();
    CCurrentHost(const CCurrentHost&) = delete;
    CCurrentHost& operator=(const CCurrentHost&) = delete;

    static CHostCallback* get();

private:
    CHostCallback* previous;
};
