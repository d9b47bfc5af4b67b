/*
 * Answers the calls a plug-in makes to its host and records them for later inspection. The static
 * callback finds the host object through the effect's user field, or through the thread's current
 * host when that is not set, then answer logs the call and replies. callsOf and countOf read that
 * log afterwards.
 */
#include "tools/host_common/host_callback.h"

#include "tools/host_common/plugin_calls.h"

#include <cstring>

namespace {

thread_local CHostCallback* currentHost = nullptr;

// The host features a plain test host offers when a plug-in asks through audioMasterCanDo.
bool hostCanDo(const char* text) {
    static const char* const kFeatures[] = {"sendVstEvents", "sendVstMidiEvent"};
    for (const char* feature : kFeatures)
        if (std::strcmp(text, feature) == 0)
            return true;
    return false;
}

} // namespace

// Scopes may nest on one thread: each remembers the host it replaced, so they must end in reverse
// order.
CCurrentHost::CCurrentHost(CHostCallback* host) : previous(currentHost) {
    currentHost = host;
}

CCurrentHost::~CCurrentHost() {
    currentHost = previous;
}

CHostCallback* CCurrentHost::get() {
    return currentHost;
}

VstIntPtr VSTCALLBACK CHostCallback::callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float opt) {
    CHostCallback* host = nullptr;
    // A non-null user field must point to a CHostCallback, as the cast checks nothing.
    if (effect && effect->user)
        host = static_cast<CHostCallback*>(effect->user);
    else
        host = currentHost;
    // With no host to ask, only the version gets a real answer, 2400 for VST 2.4.
    if (!host)
        return opcode == audioMasterVersion ? 2400 : 0;
    return host->answer(effect, opcode, index, value, ptr, opt);
}

VstIntPtr CHostCallback::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                void* ptr, float opt) {
    CHostCall call{opcode, index, value, opt, 0.0f};
    // Reads the parameter back during the call, so the record can show whether the plug-in's own
    // value already matched the reported opt.
    if (opcode == audioMasterAutomate && effect && effect->getParameter)
        call.parameterValue = plugin_calls::getParameter(effect, index);
    // Recorded before the switch, so opcodes answered with 0 by default are logged too.
    recorded.push_back(call);

    switch (opcode) {
    case audioMasterVersion:
        return versionAnswer;
    case audioMasterCurrentId:
        return effect ? effect->uniqueID : 0;
    case audioMasterWantMidi:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterAutomate:
        return 1;
    case audioMasterGetSampleRate:
        return (VstIntPtr)sampleRate;
    case audioMasterGetBlockSize:
        return blockSize;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(timeInfo);
    case audioMasterCanDo:
        return ptr && hostCanDo(static_cast<const char*>(ptr)) ? 1 : 0;
    default:
        return 0;
    }
}

// Returns copies in call order, so the last match for an index is its latest automation.
std::vector<CHostCall> CHostCallback::callsOf(VstInt32 opcode) const {
    std::vector<CHostCall> result;
    for (const CHostCall& call : recorded)
        if (call.opcode == opcode)
            result.push_back(call);
    return result;
}

int CHostCallback::countOf(VstInt32 opcode) const {
    int count = 0;
    for (const CHostCall& call : recorded)
        count += call.opcode == opcode ? 1 : 0;
    return count;
}
