/*
 * Plays the part of a VST 2 host for plug-in instances that may be driven from several threads.
 * Plug-in calls enter through one static callback, which finds the host object and either counts
 * parameter automation or answers from fixed settings. Each instance is opened and switched on at
 * creation, takes events and then audio per block, and is switched off and closed on destruction.
 * The host must outlive its instances, as their records point to it.
 */
#include "tests/threads/concurrent_host.h"

#include <algorithm>
#include <cmath>

namespace {

// Set per thread, so an audio thread has to call markAudioThread() itself.
thread_local bool onAudioThread = false;
CConcurrentHost* processHost = nullptr;

} // namespace

CConcurrentHost::CConcurrentHost() {
    processHost = this;
}

CConcurrentHost::~CConcurrentHost() {
    processHost = nullptr;
}

void CConcurrentHost::markAudioThread() {
    onAudioThread = true;
}

VstIntPtr VSTCALLBACK CConcurrentHost::callback(AEffect* effect, VstInt32 opcode, VstInt32,
                                                VstIntPtr, void*, float) {
    // While entry() is still running, create() has not yet stored the host in user, so such calls
    // fall back to processHost.
    CConcurrentHost* host =
        effect && effect->user ? static_cast<CConcurrentHost*>(effect->user) : processHost;
    if (opcode == audioMasterVersion || !host)
        return 2400;
    return host->answer(opcode);
}

VstIntPtr CConcurrentHost::answer(VstInt32 opcode) {
    std::atomic<long>* counter = opcode == audioMasterAutomate    ? &automated
                                 : opcode == audioMasterBeginEdit ? &begun
                                 : opcode == audioMasterEndEdit   ? &ended
                                                                  : nullptr;
    if (counter) {
        // The audio thread counts without waiting for hostLock; other threads block while it is
        // held. The counters are atomic, so both paths can add at once.
        if (onAudioThread) {
            counter->fetch_add(1);
        } else {
            std::lock_guard<std::mutex> guard(hostLock);
            counter->fetch_add(1);
        }
        return 0;
    }
    switch (opcode) {
    case audioMasterGetSampleRate:
        return (VstIntPtr)kSampleRate;
    case audioMasterGetBlockSize:
        return kBlockSize;
    default:
        return 0;
    }
}

CStressInstance* CStressInstance::create(VstPluginMainProc entry, CConcurrentHost& host) {
    AEffect* record = entry ? entry(&CConcurrentHost::callback) : nullptr;
    if (!record || record->magic != kEffectMagic)
        return nullptr;
    // Set before effOpen, so that callbacks made while opening reach this host.
    record->user = &host;
    auto* instance = new CStressInstance(record);
    instance->dispatch(effOpen);
    instance->dispatch(effSetSampleRate, 0, 0, nullptr, CConcurrentHost::kSampleRate);
    instance->dispatch(effSetBlockSize, 0, CConcurrentHost::kBlockSize);
    instance->dispatch(effMainsChanged, 0, 1);
    return instance;
}

CStressInstance::~CStressInstance() {
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

int CStressInstance::render(CMidiEventList& events, int frames, bool replacing) {
    frames = std::clamp(frames, 0, CConcurrentHost::kBlockSize);
    if (events.size())
        dispatch(effProcessEvents, 0, 0, events.list());
    // process() adds to its outputs where processReplacing() overwrites them, so leftovers of the
    // last block would be summed in.
    std::fill(leftBuffer.begin(), leftBuffer.end(), 0.0f);
    std::fill(rightBuffer.begin(), rightBuffer.end(), 0.0f);
    float* outputs[2] = {leftBuffer.data(), rightBuffer.data()};
    float* inputs[2] = {nullptr, nullptr};
    if (replacing)
        record->processReplacing(record, inputs, outputs, frames);
    else
        record->process(record, inputs, outputs, frames);
    // Counts samples, not frames: NaN on the left and infinity on the right of one frame add 2.
    int bad = 0;
    for (int k = 0; k < frames; ++k)
        bad += !std::isfinite(leftBuffer[k]) + !std::isfinite(rightBuffer[k]);
    return bad;
}

std::vector<unsigned char> CStressInstance::chunk(bool singleProgram) {
    void* data = nullptr;
    VstIntPtr size = dispatch(effGetChunk, singleProgram ? 1 : 0, 0, &data);
    if (!data || size <= 0)
        return {};
    // The plug-in owns this memory, so the bytes are copied out.
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

void CStressInstance::loadChunk(std::vector<unsigned char> data, bool singleProgram) {
    if (!data.empty())
        dispatch(effSetChunk, singleProgram ? 1 : 0, (VstIntPtr)data.size(), data.data());
}
