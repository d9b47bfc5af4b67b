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

private:
    static constexpr int kHalf = kSize / 2;

    void transformRealBins();
    void halfSizeTransform();

    std::vector<double> cosineBins; // 0..kHalf
    std::vector<double> sineBins;   // 0..kHalf
    std::vector<double> bins;       // kSize real bins of the complex signal
    std::vector<double> re;         // the half-size transform, in place
    std::vector<double> im;
    std::vector<double> outRe; // kSize samples of the complex signal
    std::vector<double> outIm;
    std::vector<double> unpackRe; // e^(+2 pi i k / kSize), k < kHalf
    std::vector<double> unpackIm;
    std::vector<double> stageRe; // stage with butterfly span s: e^(+i pi j / s) at s + j
    std::vector<double> stageIm;
    std::vector<int> bitReversed;     // within kHalf
    std::vector<double> windowSeries; // the window's cosine series, one per harmonic
};
