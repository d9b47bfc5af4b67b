// Integrated loudness in LUFS and sample peak of interleaved audio, as the broadcast loudness
// measure defines it: K-weighted mean square per channel over 400 ms blocks that start every
// 100 ms (75% overlap), channel powers summed with their weights, then two gates, an absolute
// one at -70 LUFS and a relative one 10 LU below the loudness of the blocks that passed the
// first. Only whole blocks count.
//
// The peak is the sample peak: the largest sample magnitude. The standard's true peak (the
// peak of the signal between samples, found by 4x oversampling) can be higher, by up to a few
// dB for bright sounds near full scale; a -1 dBFS sample-peak limit leaves room for that.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/loudness/k_weighting.h"

class CLoudnessMeter {
public:
    CLoudnessMeter(double sampleRate, int channels);

    void add(const float* interleaved, size_t frames);

    // -infinity when no block passes the gates (silence, or quieter than -70 LUFS throughout).
    double integratedLufs() const;
    double samplePeak() const { return peak; }
    double samplePeakDbfs() const;

private:
    // The loudness of a mean-square power weighted and summed over the channels.
    static double lufsOfPower(double power);
    double blockPower(size_t lastStep) const;

    int channels;
    size_t stepFrames;               // 100 ms
    std::vector<double> weights;     // per channel
    std::vector<CBiquad> shelves;    // per channel
    std::vector<CBiquad> highPasses; // per channel
    std::vector<double> stepPowers;  // weighted K-weighted energy of each whole step
    double currentEnergy = 0.0;      // of the step being filled
    size_t currentFrames = 0;
    double peak = 0.0;
};

// The integrated loudness and sample peak of a sound file; throws std::runtime_error when it
// cannot be read.
struct CLoudness {
    double integratedLufs;
    double samplePeakDbfs;
};
CLoudness measureSoundFile(const char* path);
