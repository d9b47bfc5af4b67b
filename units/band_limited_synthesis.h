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
    // The same normalised: each saw sample divided by sawScale, each parabola sample divided by
    // parabolaHalf, less 1 (the float steps of doing so after synthesize).
    void synthesizeScaled(int count, float sawScale, float parabolaHalf, float* saw,
                          float* parabola);
    // Normalises in place the kSize samples of each that synthesize wrote, as synthesizeScaled
    // writes them.
    static void scale(float sawScale, float parabolaHalf, float* saw, float* parabola);

private:
    static constexpr int kHalf = kSize / 2;
    static constexpr int kHarmonicBlock = 1024; // harmonics weighted per vector pass

    // Where the half-size transform's input for count harmonics can be other than +0: the first
    // low values and the last high ones, unless it can be anywhere (all).
    struct CReach {
        explicit CReach(int count);
        bool all;
        int low;
        int high;
    };

    static double parabolaBase();
    void transform(int count);
    void weighHarmonics(int count, CReach reach);
    void loadHalfSize(CReach reach);
    void halfSizeTransform(CReach reach);

    std::vector<double> cosineBins; // 0..kHalf
    std::vector<double> sineBins;   // 0..kHalf
    std::vector<double> re;         // the half-size transform in input order
    std::vector<double> im;
    std::vector<double> outRe; // its result in output order
    std::vector<double> outIm;
    std::vector<double> unpackRe; // e^(+2 pi i k / kSize), k < kHalf
    std::vector<double> unpackIm;
    // Stage with butterfly span s (the last two): e^(+i pi j / s) at s + j, in output order.
    std::vector<double> stageRe;
    std::vector<double> stageIm;
    // Stage with butterfly span s (the others): e^(+i pi j / s) at s + q, j the bit reverse of q
    // in log2 s bits, the twiddle of the stage's block q in input order.
    std::vector<double> blockRe;
    std::vector<double> blockIm;
    std::vector<int> bitReversed; // within kHalf
    // One block of harmonics: the window's cosine and the two weights.
    std::vector<float> windowCosine;
    std::vector<double> sawWeight;
    std::vector<double> parabolaWeight;
};
