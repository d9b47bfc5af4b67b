// The host side of the thread stress test: a callback safe to call from any thread, and one
// plug-in instance driven as a host does. The host keeps a lock of its own, as hosts guard
// their project model: begin/end edit and automation from any thread but the audio thread take
// it, and the user-interface thread may hold it while it calls into the plug-in.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "tools/host_common/midi_event_list.h"
#include "tools/host_common/plugin_library.h"

class CConcurrentHost {
public:
    static constexpr float kSampleRate = 44100.0f;
    static constexpr int kBlockSize = 256;

    // The callback handed to the entry point; it finds the host through AEffect::user, or the
    // one host of the process while the entry point runs.
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt);
    // Marks the calling thread as the audio thread (callbacks from it take no lock).
    static void markAudioThread();

    CConcurrentHost();
    ~CConcurrentHost();

    std::mutex& lock() { return hostLock; }
    long automations() const { return automated.load(); }
    long beginEdits() const { return begun.load(); }
    long endEdits() const { return ended.load(); }

private:
    VstIntPtr answer(VstInt32 opcode);

    std::mutex hostLock;
    std::atomic<long> automated{0};
    std::atomic<long> begun{0};
    std::atomic<long> ended{0};
};

// One instance: created, opened and resumed at 44100 Hz, closed on destruction.
class CStressInstance {
public:
    // Null when the entry point gives no plug-in.
    static CStressInstance* create(VstPluginMainProc entry, CConcurrentHost& host);
    ~CStressInstance();
    CStressInstance(const CStressInstance&) = delete;
    CStressInstance& operator=(const CStressInstance&) = delete;

    AEffect* effect() const { return record; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) {
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }
    void setParameter(VstInt32 index, float value) { record->setParameter(record, index, value); }
    float getParameter(VstInt32 index) { return record->getParameter(record, index); }

    // Sends events (may be empty) and renders one block; replacing or accumulating into
    // zeroed buffers. Returns the number of non-finite samples.
    int render(CMidiEventList& events, int frames, bool replacing);
    const float* left() const { return leftBuffer.data(); }
    const float* right() const { return rightBuffer.data(); }

    // The chunk the plug-in hands out, copied.
    std::vector<unsigned char> chunk(bool singleProgram);
    void loadChunk(std::vector<unsigned char> data, bool singleProgram);

private:
    explicit CStressInstance(AEffect* record) : record(record) {}

    AEffect* record;
    std::vector<float> leftBuffer = std::vector<float>(CConcurrentHost::kBlockSize);
    std::vector<float> rightBuffer = std::vector<float>(CConcurrentHost::kBlockSize);
};
