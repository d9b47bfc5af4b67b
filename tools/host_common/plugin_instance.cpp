/*
 * Drives one plug-in from its entry point to effClose and renders audio through it. The record
 * obtained at creation serves every later call, and a null record marks a closed instance, on
 * which calls do nothing or return zero or empty results. Rendering cuts the time line into
 * blocks, sends each block's MIDI first and then asks for its audio, using scratch buffers for
 * channels the caller does not supply. The library and the host callback must outlive the
 * instance, because even the destructor calls into the plug-in.
 */
#include "tools/host_common/plugin_instance.h"

#include "tools/host_common/plugin_calls.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<CPluginInstance> CPluginInstance::create(const CPluginLibrary& library,
                                                         CHostCallback& host) {
    VstPluginMainProc entry = library.entry();
    if (!entry)
        return nullptr;
    AEffect* record = nullptr;
    {
        // The plug-in may call the host from inside its entry point, before there is a record
        // whose user field could lead to this host. The scope ends once the entry point returns,
        // and user takes over below.
        CCurrentHost current(&host);
        record = plugin_calls::entry(entry, &CHostCallback::callback);
    }
    // No instance exists yet at this point, so a rejected record gets no effClose.
    if (!record || record->magic != kEffectMagic)
        return nullptr;
    record->user = &host;
    return std::unique_ptr<CPluginInstance>(new CPluginInstance(record, &host));
}

CPluginInstance::CPluginInstance(AEffect* record, CHostCallback* host)
    : record(record), hostCallback(host) {}

CPluginInstance::~CPluginInstance() {
    close();
}

VstIntPtr CPluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt) {
    if (!record)
        return 0;
    return plugin_calls::dispatch(record, opcode, index, value, ptr, opt);
}

void CPluginInstance::start(float sampleRate, VstInt32 blockSize) {
    // Set before effOpen, so that a plug-in asking for the rate or block size while it opens
    // already gets the new values.
    hostCallback->sampleRate = sampleRate;
    hostCallback->blockSize = blockSize;
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    resume();
}

void CPluginInstance::suspend() {
    dispatch(effMainsChanged, 0, 0);
}

void CPluginInstance::resume() {
    dispatch(effMainsChanged, 0, 1);
}

// Can be called repeatedly: the destructor calls it again after an explicit close and finds the
// record null. The record is cleared only after effClose, since dispatch would otherwise skip the
// call.
void CPluginInstance::close() {
    if (!record)
        return;
    dispatch(effClose);
    record = nullptr;
}

std::string CPluginInstance::text(VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  size_t bufferSize) {
    // The extra byte holds a terminator even if the plug-in fills all of bufferSize: with 8, the
    // text may use bytes 0 to 7 and byte 8 is set to zero.
    std::vector<char> buffer(bufferSize + 1, 0);
    dispatch(opcode, index, value, buffer.data());
    buffer[bufferSize] = 0;
    return std::string(buffer.data());
}

float CPluginInstance::getParameter(VstInt32 index) {
    return record ? plugin_calls::getParameter(record, index) : 0.0f;
}

void CPluginInstance::setParameter(VstInt32 index, float value) {
    if (record)
        plugin_calls::setParameter(record, index, value);
}

std::vector<unsigned char> CPluginInstance::getChunk(bool singleProgram) {
    void* data = nullptr;
    // The plug-in stores the address of its own memory in data and returns the size. The bytes are
    // copied because that memory stays the plug-in's and may change with a later call. Index 1
    // asks for the single program, 0 for the whole bank.
    VstIntPtr size = dispatch(effGetChunk, singleProgram ? 1 : 0, 0, &data);
    if (!data || size <= 0)
        return {};
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr CPluginInstance::setChunk(const std::vector<unsigned char>& data, bool singleProgram) {
    // The dispatcher takes a non-const pointer, so the plug-in gets a private copy that it may
    // alter without touching the caller's data. The copy lives only until this call returns.
    std::vector<unsigned char> copy(data);
    return dispatch(effSetChunk, singleProgram ? 1 : 0, (VstIntPtr)copy.size(),
                    copy.empty() ? nullptr : copy.data());
}

VstIntPtr CPluginInstance::sendMidi(const std::vector<CTimedMidi>& messages) {
    if (messages.empty())
        return 0;
    // Sized once up front, because the list below keeps pointers to the elements and a
    // reallocation would leave them dangling.
    std::vector<VstMidiEvent> events(messages.size());
    // VstEvents declares two pointers; room for the rest follows it.
    std::vector<unsigned char> list(sizeof(VstEvents) + messages.size() * sizeof(VstEvent*), 0);
    VstEvents* header = reinterpret_cast<VstEvents*>(list.data());
    header->numEvents = (VstInt32)messages.size();
    for (size_t i = 0; i < messages.size(); ++i) {
        VstMidiEvent& event = events[i];
        std::memset(&event, 0, sizeof(event));
        event.type = kVstMidiType;
        event.byteSize = (VstInt32)sizeof(VstMidiEvent);
        event.deltaFrames = (VstInt32)messages[i].frame;
        event.midiData[0] = (char)messages[i].status;
        event.midiData[1] = (char)messages[i].data1;
        event.midiData[2] = (char)messages[i].data2;
        header->events[i] = reinterpret_cast<VstEvent*>(&event);
    }
    return dispatch(effProcessEvents, 0, 0, header);
}

void CPluginInstance::prepareBuffers(float* left, float* right, VstInt32 frames, bool clear) {
    // At least two channels, so outputs[0] and outputs[1] exist even for a mono plug-in. With 0
    // inputs and 4 outputs there are 4 channels, and outputs 2 and 3 go to scratch.
    size_t channels = (size_t)std::max({record->numInputs, record->numOutputs, 2});
    scratch.resize(channels);
    // Zeroed for each call, since the plug-in may have written to these buffers last time and they
    // also serve as silent inputs. From channel 2 up, input and output share one buffer.
    for (std::vector<float>& buffer : scratch)
        buffer.assign((size_t)std::max(frames, 1), 0.0f);
    inputs.resize(channels);
    outputs.resize(channels);
    for (size_t i = 0; i < channels; ++i) {
        inputs[i] = scratch[i].data();
        outputs[i] = scratch[i].data();
    }
    outputs[0] = left;
    outputs[1] = right;
    // The accumulating call adds to what the caller's buffers hold, so it must not clear them.
    if (clear) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
}

void CPluginInstance::processReplacing(float* left, float* right, VstInt32 frames) {
    if (!record || !record->processReplacing)
        return;
    prepareBuffers(left, right, frames, true);
    plugin_calls::process(record->processReplacing, record, inputs.data(), outputs.data(), frames);
}

void CPluginInstance::processAccumulating(float* left, float* right, VstInt32 frames) {
    if (!record || !record->process)
        return;
    prepareBuffers(left, right, frames, false);
    plugin_calls::process(record->process, record, inputs.data(), outputs.data(), frames);
}

void CPluginInstance::render(const std::vector<CTimedMidi>& messages, long frames,
                             VstInt32 blockSize, std::vector<float>& left,
                             std::vector<float>& right) {
    left.assign((size_t)std::max(frames, 0L), 0.0f);
    right.assign((size_t)std::max(frames, 0L), 0.0f);
    // A block size of zero would keep the loop from advancing.
    blockSize = std::max(blockSize, 1);
    size_t next = 0;
    for (long start = 0; start < frames; start += blockSize) {
        VstInt32 length = (VstInt32)std::min<long>(blockSize, frames - start);
        std::vector<CTimedMidi> block;
        // next carries on from block to block, so each message is sent at most once, and those at
        // or beyond frames are not sent. With blocks of 512, a message at frame 600 goes into the
        // second block at offset 88.
        while (next < messages.size() && messages[next].frame < start + length) {
            CTimedMidi message = messages[next++];
            // The clamp puts a message with a negative frame, or one listed after a later message,
            // at the start of the current block.
            message.frame = std::max(0L, message.frame - start);
            block.push_back(message);
        }
        sendMidi(block);
        processReplacing(left.data() + start, right.data() + start, length);
    }
}
