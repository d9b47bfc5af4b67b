// One plug-in instance as a host drives it: created through the entry point with a
// CHostCallback, then opened, configured, fed MIDI and asked for audio through the dispatcher
// and the record's entry points. Closing (or destruction) sends effClose.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/host_common/host_callback.h"
#include "tools/host_common/plugin_library.h"

// A MIDI message at an absolute frame of a render.
struct CTimedMidi {
    long frame;
    unsigned char status;
    unsigned char data1;
    unsigned char data2;
};

class CPluginInstance {
public:
    // Calls the library's entry point with host's callback. Returns null when the entry point
    // gives no record or a record without the VST magic.
    static std::unique_ptr<CPluginInstance> create(const CPluginLibrary& library,
                                                   CHostCallback& host);
    ~CPluginInstance();
    CPluginInstance(const CPluginInstance&) = delete;
    CPluginInstance& operator=(const CPluginInstance&) = delete;

    AEffect* effect() const { return record; }
    CHostCallback& host() const { return *hostCallback; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    // The usual start-up: effOpen, sample rate, block size, resume.
    void start(float sampleRate, VstInt32 blockSize);
    void suspend();
    void resume();
    void close();

    // A text opcode answered into a zeroed buffer of bufferSize bytes.
    std::string text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                     size_t bufferSize = 256);

    float getParameter(VstInt32 index);
    void setParameter(VstInt32 index, float value);

    // The chunk the plug-in hands out (copied), empty when it gives none.
    std::vector<unsigned char> getChunk(bool singleProgram);
    VstIntPtr setChunk(const std::vector<unsigned char>& data, bool singleProgram);

    // Sends MIDI messages for the coming block, each with its frame offset in it.
    VstIntPtr sendMidi(const std::vector<CTimedMidi>& messages);

    // processReplacing into the first two outputs (extra outputs go to scratch buffers).
    void processReplacing(float* left, float* right, VstInt32 frames);
    // The accumulating process call, into the first two outputs.
    void processAccumulating(float* left, float* right, VstInt32 frames);

    // Renders frames of stereo audio in blocks of at most blockSize, sending each message in
    // the block it falls in (messages sorted by frame). left and right are resized to frames.
    void render(const std::vector<CTimedMidi>& messages, long frames, VstInt32 blockSize,
                std::vector<float>& left, std::vector<float>& right);

private:
    CPluginInstance(AEffect* record, CHostCallback* host);
    void prepareBuffers(float* left, float* right, VstInt32 frames, bool clear);

    AEffect* record;
    CHostCallback* hostCallback;
    std::vector<std::vector<float>> scratch;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
};
