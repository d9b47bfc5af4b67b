/*
 * Turns the song's ticks into sample frames once, in the constructor, and then renders blocks from
 * that list. renderBlock() places the transport, sends the block's messages, lets the plug-in
 * process and interleaves the result for the sink. nextMessage moves forward and is not reset, so
 * blocks have to be rendered in ascending order.
 */
#include "tools/render/song_renderer.h"

#include <algorithm>
#include <cmath>

#include "tools/render/progress_meter.h"
#include "tools/render/render_error.h"

CSongRenderer::CSongRenderer(CPluginInstance& instance, const CMidiSong& song, double sampleRate,
                             VstInt32 frameCount, double tailSeconds, double maxSeconds,
                             const std::string& songName)
    : plugin(instance), tempoMap(song), transport(tempoMap, sampleRate), blockSize(frameCount) {
    double songSeconds = tempoMap.secondsAt(song.endTick);
    if (songSeconds + tailSeconds > maxSeconds)
        throw CRenderError(kExitBadMidi,
                           songName + ": plays for " + std::to_string((long long)songSeconds) +
                               " s, longer than the limit of " +
                               std::to_string((long long)maxSeconds) + " s (--max-length)");
    timed.reserve(song.messages.size());
    for (const CMidiMessage& message : song.messages)
        timed.push_back({(long)tempoMap.frameAt(message.tick, sampleRate), message.status,
                         message.data1, message.data2});
    // The tail extends the song by its own frames: 2 s at 44100 Hz add 88200.
    frames = tempoMap.frameAt(song.endTick, sampleRate) +
             (int64_t)std::llround(tailSeconds * sampleRate);
    left.resize((size_t)blockSize);
    right.resize((size_t)blockSize);
    interleaved.resize(2 * (size_t)blockSize);
    // The host now holds a pointer into transport, so the destructor has to clear it before
    // transport goes away.
    plugin.host().timeInfo = transport.info();
}

CSongRenderer::~CSongRenderer() {
    plugin.host().timeInfo = nullptr;
}

void CSongRenderer::renderBlock(int64_t start, VstInt32 length) {
    transport.moveTo(start);
    blockMessages.clear();
    while (nextMessage < timed.size() && timed[nextMessage].frame < start + length) {
        CTimedMidi message = timed[nextMessage++];
        // Offsets count from the block's start: frame 700 in the 512-frame block at 512 becomes
        // 188. A message at 1024 waits for the next block.
        message.frame -= (long)start;
        blockMessages.push_back(message);
    }
    plugin.sendMidi(blockMessages);
    plugin.processReplacing(left.data(), right.data(), length);
    // A mono instrument's single output feeds both channels.
    const float* second = plugin.effect()->numOutputs > 1 ? right.data() : left.data();
    for (VstInt32 i = 0; i < length; ++i) {
        interleaved[2 * (size_t)i] = left[(size_t)i];
        interleaved[2 * (size_t)i + 1] = second[(size_t)i];
    }
}

void CSongRenderer::reportProgress(CProgressMeter* progress, int64_t done) {
    if (progress)
        progress->update(done);
}
