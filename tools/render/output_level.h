// The last step before samples reach the file: applies --gain, refuses non-finite samples, and
// keeps the peak and the count of samples past full scale, which a fixed-point file clips.
#pragma once

#include <cstdint>
#include <string>

class COutputLevel {
public:
    COutputLevel(double gainDb, double sampleRate);

    // Scales frames of interleaved stereo in place; throws CRenderError (kExitNonFinite) naming
    // context and the time of the first NaN or infinity.
    void process(float* interleaved, long frames, const std::string& context);

    float peak() const { return peakLevel; }
    int64_t clippedSamples() const { return clipped; }

    // The gain in dB that brings the peak to just below full scale (rounded down to 0.1 dB).
    double gainToFit() const;

private:
    float gain;
    double rate;
    int64_t framesDone = 0;
    float peakLevel = 0.0f;
    int64_t clipped = 0;
};
