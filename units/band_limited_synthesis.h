// Sums of windowed harmonics for one sawtooth/parabola wavetable pair, computed with one
// inverse FFT in double precision instead of harmonic-by-harmonic float passes.
#pragma once

#include <vector>

class CBandLimitedSynthesis {
public:
    static constexpr int kSize = 4096; // samples per table, a power of two

    CBandLimitedSynthesis();

    // Writes the raw (not normalised) band-limited sawtooth and parabola with harmonics 1..count,
    // each weighted by the cos^2 window; harmonics above kSize / 2 fold back as a sampled sum
    // would. A count of 0 gives a silent saw and the parabola's constant pi^2 / 3.
    void synthesize(int count, float* saw, float* parabola);

    // Window weight of harmonic h out of count, cos^2((h - 1) * pi / (2 * count)), in float.
    static float windowWeight(int h, int count);
    static float sawCoefficient(int h, int count);
    static float parabolaCoefficient(int h, int count);

private:
    void inverseTransform();

    std::vector<double> cosineBins; // 0..kSize / 2
    std::vector<double> sineBins;   // 0..kSize / 2
    std::vector<double> re;
    std::vector<double> im;
    std::vector<double> twiddleRe; // e^(+2 pi i k / kSize), k < kSize / 2
    std::vector<double> twiddleIm;
    std::vector<int> bitReversed;
};
