#include "units/band_limited_synthesis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "units/rounded_trig.h"
#include "units/wide_vectors.h"

namespace {

constexpr float kPi = 3.14159265358979f; // single-precision 4 * atan(1)
constexpr double kPiDouble = 3.14159265358979323846;
constexpr int kLogHalf = 11;
static_assert((2 << kLogHalf) == CBandLimitedSynthesis::kSize);

int bitReverse(int value, int bits) {
    int reversed = 0;
    for (int bit = 0; bit < bits; ++bit)
        reversed |= ((value >> bit) & 1) << (bits - 1 - bit);
    return reversed;
}

// The window's cosine at the angles k * angleStep, k = first .. first + count - 1 (each angle
// rounded to float), rounded to float where the series decides it as cosineRounded does, else
// NaN: there the library decides.
TAVORN_WIDE_VECTORS void windowCosinesOver(int first, int count, float angleStep,
                                           float* __restrict cosines) {
    for (int k = 0; k < count; ++k) {
        const double x = static_cast<float>(first + k) * angleStep;
        const double series = rounded_trig::cosineSeries(x);
        const float rounded = static_cast<float>(series);
        const float below = static_cast<float>(series - rounded_trig::kMargin);
        const float above = static_cast<float>(series + rounded_trig::kMargin);
        // Every test taken, without branches, so that the loop runs in vector registers.
        const bool clear = (x >= -2.0) & (x <= 2.0) & (below == rounded) & (above == rounded);
        cosines[k] = clear ? rounded : std::numeric_limits<float>::quiet_NaN();
    }
}

// Window cos^2 and both weights of harmonics first .. first + count - 1, each rounded to float.
TAVORN_WIDE_VECTORS void harmonicWeights(int first, int count, const float* __restrict cosines,
                                         double* __restrict sawWeight,
                                         double* __restrict parabolaWeight) {
    for (int k = 0; k < count; ++k) {
        const int h = first + k;
        const float c = cosines[k];
        const float window = c * c;
        sawWeight[k] = window / static_cast<float>(h);
        const float square = static_cast<float>(static_cast<double>(h) * h);
        const float scaled = window / square;
        parabolaWeight[k] = ((h & 1) != 0 ? -4.0f : 4.0f) * scaled;
    }
}

TAVORN_WIDE_VECTORS void addTo(double* __restrict sum, const double* __restrict terms, int count) {
    for (int k = 0; k < count; ++k)
        sum[k] += terms[k];
}

// One butterfly: a += w b and b = a - w b, the products and sums in this order.
inline void butterfly(double& ar, double& ai, double& br, double& bi, double wr, double wi) {
    const double tr = wr * br - wi * bi;
    const double ti = wr * bi + wi * br;
    br = ar - tr;
    bi = ai - ti;
    ar += tr;
    ai += ti;
}

// Butterflies of one block of a stage: a and b are the block's two halves, w its twiddle. The
// halves never overlap, so the loop runs lane by lane in vector registers.
TAVORN_WIDE_VECTORS void butterfliesAt(double* __restrict ar, double* __restrict ai,
                                       double* __restrict br, double* __restrict bi, double wr,
                                       double wi, int count) {
    for (int j = 0; j < count; ++j)
        butterfly(ar[j], ai[j], br[j], bi[j], wr, wi);
}

// Two stages over one block in one pass: a, b, c and d are its quarters. The first stage pairs a
// with c and b with d under the block's twiddle w, the second a with b under w0 and c with d
// under w1 (the twiddles of the block's two halves in that stage).
TAVORN_WIDE_VECTORS void butterflyPairsAt(double* __restrict ar, double* __restrict ai,
                                          double* __restrict br, double* __restrict bi,
                                          double* __restrict cr, double* __restrict ci,
                                          double* __restrict dr, double* __restrict di,
                                          const double (&w)[6], int count) {
    for (int j = 0; j < count; ++j) {
        butterfly(ar[j], ai[j], cr[j], ci[j], w[0], w[1]);
        butterfly(br[j], bi[j], dr[j], di[j], w[0], w[1]);
        butterfly(ar[j], ai[j], br[j], bi[j], w[2], w[3]);
        butterfly(cr[j], ci[j], dr[j], di[j], w[4], w[5]);
    }
}

// The last two stages on the values in their output order, where their butterflies are a quarter
// and a half of the size apart: the first pairs j with j + kHalf / 4 in each half under
// w1[j], the second j with j + kHalf / 2 under w2[j].
TAVORN_WIDE_VECTORS void lastTwoStages(double* __restrict xr, double* __restrict xi,
                                       const double* __restrict w1r, const double* __restrict w1i,
                                       const double* __restrict w2r, const double* __restrict w2i) {
    constexpr int kQuarter = CBandLimitedSynthesis::kSize / 8;
    double* ar = xr;
    double* ai = xi;
    double* br = xr + kQuarter;
    double* bi = xi + kQuarter;
    double* cr = xr + 2 * kQuarter;
    double* ci = xi + 2 * kQuarter;
    double* dr = xr + 3 * kQuarter;
    double* di = xi + 3 * kQuarter;
    for (int j = 0; j < kQuarter; ++j) {
        butterfly(ar[j], ai[j], br[j], bi[j], w1r[j], w1i[j]);
        butterfly(cr[j], ci[j], dr[j], di[j], w1r[j], w1i[j]);
        butterfly(ar[j], ai[j], cr[j], ci[j], w2r[j], w2i[j]);
        butterfly(br[j], bi[j], dr[j], di[j], w2r[j + kQuarter], w2i[j + kQuarter]);
    }
}

// A raw sample pair normalised: the saw divided by sawScale, the parabola by parabolaHalf, less 1.
inline void putScaled(float sawSample, float parabolaSample, float sawScale, float parabolaHalf,
                      float& saw, float& parabola) {
    saw = sawSample / sawScale;
    const float ratio = parabolaSample / parabolaHalf;
    parabola = ratio - 1.0f;
}

TAVORN_WIDE_VECTORS void scaleTables(float sawScale, float parabolaHalf, float* __restrict saw,
                                     float* __restrict parabola) {
    for (int k = 0; k < CBandLimitedSynthesis::kSize; ++k)
        putScaled(saw[k], parabola[k], sawScale, parabolaHalf, saw[k], parabola[k]);
}

// Output samples k and k + kHalf of the full-size signal from the half-size transform Z at k
// and at its mirror kHalf - k (Z[0] pairs with itself): even part E = (Z[k] + conj Z[mirror])
// / 2, odd part O = (Z[k] - conj Z[mirror]) / 2i, out = E +- O e^(+2 pi i k / kSize). The saw is
// the imaginary part, the parabola the real part plus its base, each rounded to float; where
// kScaled, the saw is then divided by sawScale and the parabola by parabolaHalf, less 1.
template <bool kScaled>
TAVORN_WIDE_VECTORS void separateHalves(const double* __restrict re, const double* __restrict im,
                                        const double* __restrict twistRe,
                                        const double* __restrict twistIm, double parabolaBase,
                                        float sawScale, float parabolaHalf, float* __restrict saw,
                                        float* __restrict parabola) {
    const auto put = [&](int k, double sawValue, double parabolaValue) {
        const float sawSample = static_cast<float>(sawValue);
        const float parabolaSample = static_cast<float>(parabolaBase + parabolaValue);
        if constexpr (kScaled) {
            putScaled(sawSample, parabolaSample, sawScale, parabolaHalf, saw[k], parabola[k]);
        } else {
            saw[k] = sawSample;
            parabola[k] = parabolaSample;
        }
    };
    constexpr int kHalf = CBandLimitedSynthesis::kSize / 2;
    for (int k = 0; k < kHalf; ++k) {
        const int mirror = k == 0 ? 0 : kHalf - k;
        const double evenRe = 0.5 * (re[k] + re[mirror]);
        const double evenIm = 0.5 * (im[k] - im[mirror]);
        const double oddRe = 0.5 * (im[k] + im[mirror]);
        const double oddIm = -0.5 * (re[k] - re[mirror]);
        const double twistedRe = twistRe[k] * oddRe - twistIm[k] * oddIm;
        const double twistedIm = twistRe[k] * oddIm + twistIm[k] * oddRe;
        put(k, evenIm + twistedIm, evenRe + twistedRe);
        put(k + kHalf, evenIm - twistedIm, evenRe - twistedRe);
    }
}

} // namespace

CBandLimitedSynthesis::CBandLimitedSynthesis()
    : cosineBins(kHalf + 1), sineBins(kHalf + 1), re(kHalf), im(kHalf), outRe(kHalf), outIm(kHalf),
      unpackRe(kHalf), unpackIm(kHalf), stageRe(kHalf), stageIm(kHalf), blockRe(kHalf / 4),
      blockIm(kHalf / 4), bitReversed(kHalf), windowCosine(kHarmonicBlock),
      sawWeight(kHarmonicBlock), parabolaWeight(kHarmonicBlock) {
    for (int k = 0; k < kHalf; ++k) {
        unpackRe[k] = std::cos(2.0 * kPiDouble * k / kSize);
        unpackIm[k] = std::sin(2.0 * kPiDouble * k / kSize);
    }
    for (int span = kHalf / 4; span < kHalf; span *= 2) {
        for (int j = 0; j < span; ++j) {
            stageRe[span + j] = std::cos(kPiDouble * j / span);
            stageIm[span + j] = std::sin(kPiDouble * j / span);
        }
    }
    for (int span = 1, bits = 0; span < kHalf / 4; span *= 2, ++bits) {
        for (int q = 0; q < span; ++q) {
            const int j = bitReverse(q, bits);
            blockRe[span + q] = std::cos(kPiDouble * j / span);
            blockIm[span + q] = std::sin(kPiDouble * j / span);
        }
    }
    for (int k = 0; k < kHalf; ++k)
        bitReversed[k] = bitReverse(k, kLogHalf);
}

CBandLimitedSynthesis::CReach::CReach(int count)
    : all(count >= kHalf - 1), low(count / 2 + 1), high((count + 1) / 2) {}

void CBandLimitedSynthesis::synthesize(int count, float* saw, float* parabola) {
    transform(count);
    separateHalves<false>(outRe.data(), outIm.data(), unpackRe.data(), unpackIm.data(),
                          parabolaBase(), 1.0f, 1.0f, saw, parabola);
}

void CBandLimitedSynthesis::synthesizeScaled(int count, float sawScale, float parabolaHalf,
                                             float* saw, float* parabola) {
    transform(count);
    separateHalves<true>(outRe.data(), outIm.data(), unpackRe.data(), unpackIm.data(),
                         parabolaBase(), sawScale, parabolaHalf, saw, parabola);
}

void CBandLimitedSynthesis::scale(float sawScale, float parabolaHalf, float* saw, float* parabola) {
    scaleTables(sawScale, parabolaHalf, saw, parabola);
}

double CBandLimitedSynthesis::parabolaBase() {
    return static_cast<double>(kPi * kPi / 3.0f);
}

void CBandLimitedSynthesis::transform(int count) {
    const CReach reach(count);
    weighHarmonics(count, reach);
    loadHalfSize(reach);
    halfSizeTransform(reach);
}

// Harmonic h lands on bin h mod kSize, as the sampled sine's index wraps; bins above half the
// size mirror onto kSize - b, a sine with its sign flipped, a cosine unchanged.
void CBandLimitedSynthesis::weighHarmonics(int count, CReach reach) {
    // The bins the load reads: up to count + 1 where it takes only the reach.
    const int read = reach.all ? kHalf + 1 : count + 2;
    std::fill_n(cosineBins.begin(), read, 0.0);
    std::fill_n(sineBins.begin(), read, 0.0);
    // A table without harmonics (count 0) needs no window.
    const float angleStep = count > 0 ? (kPi * 0.5f) / static_cast<float>(count) : 0.0f;
    for (int first = 1; first <= count; first += kHarmonicBlock) {
        const int n = std::min(kHarmonicBlock, count - first + 1);
        // Window cos^2((h - 1) * pi / (2 * count)).
        windowCosinesOver(first - 1, n, angleStep, windowCosine.data());
        for (int k = 0; k < n; ++k) {
            if (windowCosine[k] != windowCosine[k]) {
                const float angle = static_cast<float>(first - 1 + k) * angleStep;
                windowCosine[k] = static_cast<float>(std::cos(static_cast<double>(angle)));
            }
        }
        harmonicWeights(first, n, windowCosine.data(), sawWeight.data(), parabolaWeight.data());
        // Harmonics up to kHalf each have a bin of their own, those above fold onto them.
        const int own = std::clamp(kHalf + 1 - first, 0, n);
        addTo(sineBins.data() + first, sawWeight.data(), own);
        addTo(cosineBins.data() + first, parabolaWeight.data(), own);
        for (int k = own; k < n; ++k) {
            const int bin = (first + k) & (kSize - 1);
            if (bin <= kHalf) {
                sineBins[bin] += sawWeight[k];
                cosineBins[bin] += parabolaWeight[k];
            } else {
                sineBins[kSize - bin] -= sawWeight[k];
                cosineBins[kSize - bin] += parabolaWeight[k];
            }
        }
    }
}

// One complex signal carries both sums: real part the cosine sum (parabola), imaginary part the
// sine sum (saw). With real bins X[b] and X[kSize - b] the pair gives
// (X[b] + X[kSize - b]) cos + i (X[b] - X[kSize - b]) sin, so X[b] = (C[b] + S[b]) / 2 and
// X[kSize - b] = (C[b] - S[b]) / 2; bins 0 and kHalf have no sine part (sin 0 and sin(pi k)
// vanish). The transform of the real bins takes the even ones as the real parts and the odd ones
// as the imaginary parts of a half-size transform: m holds bins 2m and 2m + 1.
void CBandLimitedSynthesis::loadHalfSize(CReach reach) {
    const double* c = cosineBins.data();
    const double* s = sineBins.data();
    constexpr int kQuarter = kHalf / 2;
    const auto loadLow = [&](int from, int to) {
        for (int m = from; m < to; ++m) {
            re[m] = 0.5 * (c[2 * m] + s[2 * m]);
            im[m] = 0.5 * (c[2 * m + 1] + s[2 * m + 1]);
        }
    };
    const auto loadHigh = [&](int from, int to) {
        for (int m = from; m < to; ++m) {
            re[m] = 0.5 * (c[kSize - 2 * m] - s[kSize - 2 * m]);
            im[m] = 0.5 * (c[kSize - 2 * m - 1] - s[kSize - 2 * m - 1]);
        }
    };
    re[0] = c[0];
    im[0] = 0.5 * (c[1] + s[1]);
    if (reach.all) {
        loadLow(1, kQuarter);
        re[kQuarter] = c[kHalf];
        im[kQuarter] = 0.5 * (c[kHalf - 1] - s[kHalf - 1]);
        loadHigh(kQuarter + 1, kHalf);
        return;
    }
    // Beyond the reach every value would be (0 + 0) / 2 or (0 - 0) / 2: +0.
    std::fill(re.begin() + reach.low, re.end() - reach.high, 0.0);
    std::fill(im.begin() + reach.low, im.end() - reach.high, 0.0);
    loadLow(1, reach.low);
    loadHigh(kHalf - reach.high, kHalf);
}

// Radix 2, decimation in time, positive exponent, with the input in its own order: the stage of
// span s pairs m with m + kHalf / (2 s) within blocks of kHalf / s values, each block with one
// twiddle. The values then go to outRe / outIm in their output order, where the last two
// stages run.
//
// With count below kHalf - 1 only the values 0 .. count / 2 and the last (count + 1) / 2 are
// other than +0 (the reach). A butterfly of four +0 gives four +0 (the products are +-0, and +0 +-
// (+-0) is +0), so a stage whose blocks are longer than count + 1 runs only over the offsets any
// non-zero value can have reached: those within count / 2 of a block's start or (count + 1) / 2 of
// its half. Every butterfly that runs does what it did with the input in bit-reversed order.
void CBandLimitedSynthesis::halfSizeTransform(CReach reach) {
    double* xr = re.data();
    double* xi = im.data();
    const int low = reach.low;
    const int high = reach.high;
    const int width = reach.all ? kHalf : low + high; // values other than +0 within this
    constexpr int kHalfSpan = kHalf / 2;
    const auto firstStage = [&](int from, int to) {
        for (int m = from; m < to; ++m) {
            const double r = xr[m + kHalfSpan];
            const double i = xi[m + kHalfSpan];
            xr[m + kHalfSpan] = xr[m] - r;
            xi[m + kHalfSpan] = xi[m] - i;
            xr[m] += r;
            xi[m] += i;
        }
    };
    if (width >= kHalfSpan) {
        firstStage(0, kHalfSpan);
    } else {
        firstStage(0, low);
        firstStage(kHalfSpan - high, kHalfSpan);
    }
    for (int span = 2; span < kHalf / 4;) {
        const int half = kHalf / (2 * span); // distance of a butterfly's two values
        if (width >= half && 2 * span < kHalf / 4) {
            // This stage and the next run over every value: both in one pass.
            const int quarter = half / 2;
            for (int q = 0; q < span; ++q) {
                double* ar = xr + 2 * half * q;
                double* ai = xi + 2 * half * q;
                const double w[6] = {blockRe[span + q],
                                     blockIm[span + q],
                                     blockRe[2 * span + 2 * q],
                                     blockIm[2 * span + 2 * q],
                                     blockRe[2 * span + 2 * q + 1],
                                     blockIm[2 * span + 2 * q + 1]};
                butterflyPairsAt(ar, ai, ar + quarter, ai + quarter, ar + half, ai + half,
                                 ar + half + quarter, ai + half + quarter, w, quarter);
            }
            span *= 4;
            continue;
        }
        for (int q = 0; q < span; ++q) {
            double* ar = xr + 2 * half * q;
            double* ai = xi + 2 * half * q;
            const double wr = blockRe[span + q];
            const double wi = blockIm[span + q];
            if (width >= half) {
                butterfliesAt(ar, ai, ar + half, ai + half, wr, wi, half);
            } else {
                butterfliesAt(ar, ai, ar + half, ai + half, wr, wi, low);
                const int from = half - high;
                butterfliesAt(ar + from, ai + from, ar + from + half, ai + from + half, wr, wi,
                              high);
            }
        }
        span *= 2;
    }
    // Output k is value bitrev(k): in that order the last two stages' butterflies are far apart.
    for (int k = 0; k < kHalf; ++k) {
        outRe[k] = xr[bitReversed[k]];
        outIm[k] = xi[bitReversed[k]];
    }
    lastTwoStages(outRe.data(), outIm.data(), stageRe.data() + kHalf / 4,
                  stageIm.data() + kHalf / 4, stageRe.data() + kHalf / 2,
                  stageIm.data() + kHalf / 2);
}
