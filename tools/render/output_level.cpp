/*
 * Scales rendered stereo block by block and, across blocks, counts the frames done, which date an
 * error, and measures the level after the gain.
 */
#include "tools/render/output_level.h"

#include <cmath>
#include <cstdio>

#include "tools/render/render_error.h"

COutputLevel::COutputLevel(double gainDb, double sampleRate)
    : gain((float)std::pow(10.0, gainDb / 20.0)), rate(sampleRate) {}

void COutputLevel::process(float* interleaved, long frames, const std::string& context) {
    for (long i = 0; i < 2 * frames; ++i) {
        float sample = interleaved[i];
        if (!std::isfinite(sample)) {
            char where[96];
            // Two samples make a frame, so i / 2 is the frame within this block for either
            // channel.
            int64_t frame = framesDone + i / 2;
            std::snprintf(where, sizeof where, "%s at %.3f s (frame %lld)",
                          std::isnan(sample) ? "NaN" : "an infinite sample", (double)frame / rate,
                          (long long)frame);
            throw CRenderError(kExitNonFinite,
                               context + ": the plug-in gave " + where + ", nothing written");
        }
        sample *= gain;
        interleaved[i] = sample;
        float level = std::fabs(sample);
        peakLevel = std::max(peakLevel, level);
        clipped += level > 1.0f ? 1 : 0;
    }
    framesDone += frames;
}

// A peak of 1.5 is 3.52 dB: 35.2 + 1 rounds up to 37, giving -3.7 dB. The added 1 keeps at least
// 0.1 dB of room.
double COutputLevel::gainToFit() const {
    double peakDb = 20.0 * std::log10((double)peakLevel);
    return -std::ceil(peakDb * 10.0 + 1.0) / 10.0;
}
