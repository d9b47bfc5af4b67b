/*
 * Measures loudness in two stages. While audio arrives, each sample updates the peak, passes its
 * channel's two filters and adds its weighted square to the current 100 ms step; finished steps
 * are stored as energies. A query then combines the steps into overlapping blocks and gates them,
 * without changing any state, so it can be made between calls to add.
 */
#include "tools/loudness/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sndfile.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int kStepsPerBlock = 4;          // 400 ms blocks, a new one every 100 ms
constexpr double kLoudnessOffset = -0.691; // makes a 1 kHz sine read its own level
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
constexpr double kSurroundWeight = 1.41; // rear channels of a 5.1 signal

} // namespace

CLoudnessMeter::CLoudnessMeter(double sampleRate, int channels)
    : channels(channels), stepFrames((size_t)std::lround(sampleRate / 10.0)),
      weights((size_t)channels, 1.0),
      shelves((size_t)channels, CBiquad(k_weighting::shelf(sampleRate))),
      highPasses((size_t)channels, CBiquad(k_weighting::highPass(sampleRate))) {
    // Other channel counts keep weight 1 throughout. The weight affects loudness only: the
    // low-frequency channel still counts towards the peak.
    if (channels == 6) { // L R C LFE Ls Rs: the low-frequency channel is not measured
        weights[3] = 0.0;
        weights[4] = weights[5] = kSurroundWeight;
    }
}

void CLoudnessMeter::add(const float* interleaved, size_t frames) {
    for (size_t frame = 0; frame < frames; ++frame) {
        for (int c = 0; c < channels; ++c) {
            const double x = interleaved[frame * (size_t)channels + (size_t)c];
            peak = std::max(peak, std::fabs(x));
            const double y = highPasses[(size_t)c].process(shelves[(size_t)c].process(x));
            currentEnergy += weights[(size_t)c] * y * y;
        }
        // Filter states and the partial step persist between calls, so the chunk sizes passed in
        // do not affect the result.
        if (++currentFrames == stepFrames) {
            stepPowers.push_back(currentEnergy);
            currentEnergy = 0.0;
            currentFrames = 0;
        }
    }
}

double CLoudnessMeter::lufsOfPower(double power) {
    return power > 0.0 ? kLoudnessOffset + 10.0 * std::log10(power)
                       : -std::numeric_limits<double>::infinity();
}

double CLoudnessMeter::blockPower(size_t lastStep) const {
    double energy = 0.0;
    // lastStep must be at least 3, or the unsigned start index wraps around; for 3 the block
    // covers steps 0 to 3.
    for (size_t step = lastStep + 1 - kStepsPerBlock; step <= lastStep; ++step)
        energy += stepPowers[step];
    return energy / (double)(kStepsPerBlock * stepFrames);
}

double CLoudnessMeter::integratedLufs() const {
    std::vector<double> blocks;
    // Ten steps, one second, give seven blocks; fewer than four give none.
    for (size_t last = kStepsPerBlock - 1; last < stepPowers.size(); ++last) {
        const double power = blockPower(last);
        if (lufsOfPower(power) > kAbsoluteGateLufs)
            blocks.push_back(power);
    }
    // Averages powers, not decibel values, and gives 0 when no block passes, which lufsOfPower
    // turns into -infinity.
    auto meanOver = [&blocks](double gateLufs) {
        double sum = 0.0;
        size_t count = 0;
        for (double power : blocks)
            if (lufsOfPower(power) > gateLufs) {
                sum += power;
                ++count;
            }
        return count > 0 ? sum / (double)count : 0.0;
    };
    const double relativeGate = lufsOfPower(meanOver(kAbsoluteGateLufs)) + kRelativeGateLu;
    // A first mean of -18 LUFS sets the gate at -28; one of -65 would give -75, so the absolute
    // gate of -70 holds.
    return lufsOfPower(meanOver(std::max(relativeGate, kAbsoluteGateLufs)));
}

double CLoudnessMeter::samplePeakDbfs() const {
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

CLoudness measureSoundFile(const char* path) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(path, SFM_READ, &info);
    // There is no handle to ask after a failed open, so the null argument fetches the library's
    // general error.
    if (!sound)
        throw std::runtime_error(std::string(path) + ": " + sf_strerror(nullptr));
    CLoudnessMeter meter(info.samplerate, info.channels);
    std::vector<float> buffer(4096 * (size_t)info.channels);
    sf_count_t frames;
    // The count is in frames, not samples, hence the buffer of 4096 times the channels.
    while ((frames = sf_readf_float(sound, buffer.data(), 4096)) > 0)
        meter.add(buffer.data(), (size_t)frames);
    sf_close(sound);
    return {meter.integratedLufs(), meter.samplePeakDbfs()};
}
