// Plays a MIDI song through a plug-in instance block by block: each message goes out with the
// block it falls in, at its exact frame offset, and the host's transport follows the tempo map.
#pragma once

#include <csignal>
#include <cstdint>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/render/midi_file.h"
#include "tools/render/tempo_map.h"
#include "tools/render/transport.h"

class CProgressMeter;

class CSongRenderer {
public:
    // Throws CRenderError (kExitBadMidi) when the song with its tail lasts longer than
    // maxSeconds.
    CSongRenderer(CPluginInstance& plugin, const CMidiSong& song, double sampleRate,
                  VstInt32 blockSize, double tailSeconds, double maxSeconds,
                  const std::string& songName);
    ~CSongRenderer();
    CSongRenderer(const CSongRenderer&) = delete;
    CSongRenderer& operator=(const CSongRenderer&) = delete;

    int64_t totalFrames() const { return frames; }

    // Renders every block and hands each, interleaved stereo, to sink(samples, frames), which may
    // change the samples in place; stops
    // early (returning false) when stop becomes non-zero.
    template <class Sink>
    bool render(Sink&& sink, CProgressMeter* progress, const volatile sig_atomic_t* stop);

private:
    // Renders one block starting at frame start into left and right.
    void renderBlock(int64_t start, VstInt32 length);
    void reportProgress(CProgressMeter* progress, int64_t done);

    CPluginInstance& plugin;
    CTempoMap tempoMap;
    CTransport transport;
    VstInt32 blockSize;
    std::vector<CTimedMidi> timed;
    size_t nextMessage = 0;
    int64_t frames = 0;
    std::vector<float> left, right, interleaved;
    std::vector<CTimedMidi> blockMessages;
};

template <class Sink>
bool CSongRenderer::render(Sink&& sink, CProgressMeter* progress,
                           const volatile sig_atomic_t* stop) {
    for (int64_t start = 0; start < frames; start += blockSize) {
        if (stop && *stop)
            return false;
        VstInt32 length = (VstInt32)std::min<int64_t>(blockSize, frames - start);
        renderBlock(start, length);
        sink(interleaved.data(), (long)length);
        reportProgress(progress, start + length);
    }
    return true;
}
