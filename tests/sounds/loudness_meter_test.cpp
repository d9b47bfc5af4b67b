// The loudness meter against closed forms: steady sines read their K-weighted power, the gates
// drop quiet passages and silence, and the filter at 48 kHz is the standard's.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/loudness/loudness_meter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The loudness a steady sine must read: its mean square amplitude^2 / 2 in each channel that
// carries it, times the K-weighting's power gain at its frequency.
double sineLufs(double frequency, double amplitude, int soundingChannels, double rate) {
    const double shelf = std::abs(k_weighting::shelf(rate).response(frequency, rate));
    const double highPass = std::abs(k_weighting::highPass(rate).response(frequency, rate));
    const double gain = shelf * highPass;
    return -0.691 + 10.0 * std::log10(soundingChannels * amplitude * amplitude / 2.0 * gain * gain);
}

// Appends seconds of a sine to interleaved audio; channels beyond sounding stay silent.
void appendSine(std::vector<float>& audio, int channels, int sounding, double rate,
                double frequency, double amplitude, double seconds) {
    const size_t start = audio.size() / (size_t)channels;
    const size_t frames = (size_t)std::lround(seconds * rate);
    for (size_t n = start; n < start + frames; ++n)
        for (int c = 0; c < channels; ++c)
            audio.push_back(c < sounding ? (float)(amplitude * std::sin(2.0 * kPi * frequency *
                                                                        (double)n / rate))
                                         : 0.0f);
}

double measure(const std::vector<float>& audio, int channels, double rate) {
    CLoudnessMeter meter(rate, channels);
    meter.add(audio.data(), audio.size() / (size_t)channels);
    return meter.integratedLufs();
}

double dbfs(double amplitude) {
    return 20.0 * std::log10(amplitude);
}

TEST(LoudnessMeter, KWeightingAt48kHzIsTheStandardsFilter) {
    const CBiquadCoefficients shelf = k_weighting::shelf(48000.0);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
    const CBiquadCoefficients highPass = k_weighting::highPass(48000.0);
    EXPECT_EQ(highPass.b0, 1.0);
    EXPECT_EQ(highPass.b1, -2.0);
    EXPECT_EQ(highPass.b2, 1.0);
    EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-9);
}

TEST(LoudnessMeter, SteadySinesReadTheirWeightedPower) {
    struct Case {
        double frequency, amplitude;
        int channels, sounding;
        double rate, knownLufs; // knownLufs: the figure of reference meters, or NAN
    };
    const Case cases[] = {
        {1000.0, 1.0, 1, 1, 48000.0, -3.01},                          // full scale in one channel
        {997.0, 0.1, 1, 1, 48000.0, -23.01},                          // -20 dBFS in one channel
        {1000.0, std::pow(10.0, -23.0 / 20.0), 2, 2, 48000.0, -23.0}, // -23 dBFS in both
        {1000.0, std::pow(10.0, -23.0 / 20.0), 2, 2, 44100.0, -23.0},
        {997.0, 0.5, 2, 1, 44100.0, NAN},   // one of two channels
        {60.0, 0.5, 2, 2, 44100.0, NAN},    // on the high-pass slope
        {8000.0, 0.25, 2, 2, 96000.0, NAN}, // on the shelf
    };
    for (const Case& c : cases) {
        std::vector<float> audio;
        appendSine(audio, c.channels, c.sounding, c.rate, c.frequency, c.amplitude, 5.0);
        const double lufs = measure(audio, c.channels, c.rate);
        EXPECT_NEAR(lufs, sineLufs(c.frequency, c.amplitude, c.sounding, c.rate), 0.01)
            << c.frequency << " Hz at " << c.rate << " Hz";
        if (!std::isnan(c.knownLufs)) {
            EXPECT_NEAR(lufs, c.knownLufs, 0.01) << c.frequency << " Hz";
        }
    }
}

TEST(LoudnessMeter, GatesDropQuietPassagesAndSilence) {
    const double rate = 48000.0;
    const double loud = std::pow(10.0, -23.0 / 20.0);
    const double quiet = std::pow(10.0, -36.0 / 20.0);
    // The relative gate: 10 s 13 dB down on either side of the loud minute do not count.
    std::vector<float> audio;
    appendSine(audio, 2, 2, rate, 1000.0, quiet, 10.0);
    appendSine(audio, 2, 2, rate, 1000.0, loud, 60.0);
    appendSine(audio, 2, 2, rate, 1000.0, quiet, 10.0);
    EXPECT_NEAR(measure(audio, 2, rate), -23.0, 0.1);

    // The absolute gate: silence around a tone does not count either.
    std::vector<float> padded;
    appendSine(padded, 2, 2, rate, 1000.0, 0.0, 10.0);
    appendSine(padded, 2, 2, rate, 1000.0, loud, 20.0);
    appendSine(padded, 2, 2, rate, 1000.0, 0.0, 10.0);
    EXPECT_NEAR(measure(padded, 2, rate), -23.0, 0.1);

    // Nothing above -70 LUFS: no loudness at all.
    std::vector<float> faint;
    appendSine(faint, 2, 2, rate, 1000.0, std::pow(10.0, -75.0 / 20.0), 5.0);
    EXPECT_TRUE(std::isinf(measure(faint, 2, rate)));
    EXPECT_TRUE(std::isinf(measure(std::vector<float>(96000, 0.0f), 2, rate)));
    // Shorter than one 400 ms block: no whole block, no loudness.
    std::vector<float> brief;
    appendSine(brief, 2, 2, rate, 1000.0, loud, 0.39);
    EXPECT_TRUE(std::isinf(measure(brief, 2, rate)));
}

TEST(LoudnessMeter, SamplePeakIsTheLargestMagnitude) {
    std::vector<float> audio = {0.1f, -0.25f, 0.5f, -0.75f, 0.0f, 0.3f};
    CLoudnessMeter meter(44100.0, 2);
    meter.add(audio.data(), 3);
    EXPECT_DOUBLE_EQ(meter.samplePeak(), 0.75);
    EXPECT_NEAR(meter.samplePeakDbfs(), dbfs(0.75), 1e-12);
}

} // namespace
