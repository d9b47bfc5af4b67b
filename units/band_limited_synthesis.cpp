#include "units/band_limited_synthesis.h"

#include <algorithm>
#include <cmath>

#include "units/rounded_trig.h"
#include "units/wide_vectors.h"

namespace {

constexpr float kPi = 3.14159265358979f; // single-precision 4 * atan(1)
constexpr double kPiDouble = 3.14159265358979323846;
constexpr int kLogHalf = 11;
static_assert((2 << kLogHalf) == CBandLimitedSynthesis::kSize);

// Output samples k and k + kHalf of the full-size signal from the half-size transform Z at k
// and at its mirror kHalf - k (Z[0] pairs with itself): even part E = (Z[k] + conj Z[mirror])
// / 2, odd part O = (Z[k] - conj Z[mirror]) / 2i, out = E +- O e^(+2 pi i k / kSize).
TAVORN_WIDE_VECTORS void separateHalves(const double* __restrict re, const double* __restrict im,
                                        const double* __restrict twistRe,
                                        const double* __restrict twistIm, double* __restrict outRe,
                                        double* __restrict outIm) {
    constexpr int kHalf = CBandLimitedSynthesis::kSize / 2;
    for (int k = 0; k < kHalf; ++k) {
        const int mirror = k == 0 ? 0 : kHalf - k;
        const double evenRe = 0.5 * (re[k] + re[mirror]);
        const double evenIm = 0.5 * (im[k] - im[mirror]);
        const double oddRe = 0.5 * (im[k] + im[mirror]);
        const double oddIm = -0.5 * (re[k] - re[mirror]);
        const double twistedRe = twistRe[k] * oddRe - twistIm[k] * oddIm;
        const double twistedIm = twistRe[k] * oddIm + twistIm[k] * oddRe;
        outRe[k] = evenRe + twistedRe;
        outIm[k] = evenIm + twistedIm;
        outRe[k + kHalf] = evenRe - twistedRe;
        outIm[k + kHalf] = evenIm - twistedIm;
    }
}

// The cosine series at angles k * angleStep (each angle rounded to float), k < count.
TAVORN_WIDE_VECTORS void cosineSeriesOver(int count, float angleStep, double* __restrict series) {
    for (int k = 0; k < count; ++k)
        series[k] = rounded_trig::cosineSeries(static_cast<float>(k) * angleStep);
}

// One stage's butterflies over a block: a and b are the block's two halves, w the stage's
// twiddles. The halves never overlap, so the loop runs lane by lane in vector registers.
TAVORN_WIDE_VECTORS void butterflies(double* __restrict ar, double* __restrict ai,
                                     double* __restrict br, double* __restrict bi,
                                     const double* __restrict wr, const double* __restrict wi,
                                     int span) {
    for (int j = 0; j < span; ++j) {
        const double tr = wr[j] * br[j] - wi[j] * bi[j];
        const double ti = wr[j] * bi[j] + wi[j] * br[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
    }
}

} // namespace

CBandLimitedSynthesis::CBandLimitedSynthesis()
    : cosineBins(kHalf + 1), sineBins(kHalf + 1), bins(kSize), re(kHalf), im(kHalf), outRe(kSize),
      outIm(kSize), unpackRe(kHalf), unpackIm(kHalf), stageRe(kHalf), stageIm(kHalf),
      bitReversed(kHalf) {
    for (int k = 0; k < kHalf; ++k) {
        unpackRe[k] = std::cos(2.0 * kPiDouble * k / kSize);
        unpackIm[k] = std::sin(2.0 * kPiDouble * k / kSize);
    }
    for (int span = 1; span < kHalf; span *= 2) {
        for (int j = 0; j < span; ++j) {
            stageRe[span + j] = std::cos(kPiDouble * j / span);
            stageIm[span + j] = std::sin(kPiDouble * j / span);
        }
    }
    for (int k = 0; k < kHalf; ++k) {
        int reversed = 0;
        for (int bit = 0; bit < kLogHalf; ++bit)
            reversed |= ((k >> bit) & 1) << (kLogHalf - 1 - bit);
        bitReversed[k] = reversed;
    }
}

void CBandLimitedSynthesis::synthesize(int count, float* saw, float* parabola) {
    // Harmonic h lands on bin h mod kSize, as the sampled sine's index wraps; bins above half
    // the size mirror onto kSize - b, a sine with its sign flipped, a cosine unchanged.
    std::fill(cosineBins.begin(), cosineBins.end(), 0.0);
    std::fill(sineBins.begin(), sineBins.end(), 0.0);
    // A table without harmonics (count 0) needs no window.
    const float angleStep = count > 0 ? (kPi * 0.5f) / static_cast<float>(count) : 0.0f;
    windowSeries.resize(count > 0 ? count : 1);
    cosineSeriesOver(count, angleStep, windowSeries.data());
    for (int h = 1; h <= count; ++h) {
        // Window cos^2((h - 1) * pi / (2 * count)) and both weights, each rounded to float.
        const float angle = static_cast<float>(h - 1) * angleStep;
        const float c = cosineRounded(angle, windowSeries[h - 1]);
        const float window = c * c;
        const double sawWeight = window / static_cast<float>(h);
        const float square = static_cast<float>(static_cast<double>(h) * h);
        const float scaled = window / square;
        const double parabolaWeight = ((h & 1) != 0 ? -4.0f : 4.0f) * scaled;
        const int bin = h & (kSize - 1);
        if (bin <= kHalf) {
            sineBins[bin] += sawWeight;
            cosineBins[bin] += parabolaWeight;
        } else {
            sineBins[kSize - bin] -= sawWeight;
            cosineBins[kSize - bin] += parabolaWeight;
        }
    }
    // One complex signal carries both: real part the cosine sum (parabola), imaginary part the
    // sine sum (saw). With real bins X[b] and X[kSize - b] the pair gives
    // (X[b] + X[kSize - b]) cos + i (X[b] - X[kSize - b]) sin. Bins 0 and kHalf have no sine
    // part (sin 0 and sin(pi k) vanish).
    bins[0] = cosineBins[0];
    bins[kHalf] = cosineBins[kHalf];
    for (int b = 1; b < kHalf; ++b) {
        bins[b] = 0.5 * (cosineBins[b] + sineBins[b]);
        bins[kSize - b] = 0.5 * (cosineBins[b] - sineBins[b]);
    }
    transformRealBins();
    const double parabolaBase = static_cast<double>(kPi * kPi / 3.0f);
    for (int k = 0; k < kSize; ++k) {
        saw[k] = static_cast<float>(outIm[k]);
        parabola[k] = static_cast<float>(parabolaBase + outRe[k]);
    }
}

// out[k] = sum over b of bins[b] e^(+2 pi i b k / kSize). The bins are real, so even and odd
// bins ride as real and imaginary parts of one half-size transform and are separated after.
void CBandLimitedSynthesis::transformRealBins() {
    for (int m = 0; m < kHalf; ++m) {
        const int r = bitReversed[m];
        re[r] = bins[2 * m];
        im[r] = bins[2 * m + 1];
    }
    halfSizeTransform();
    separateHalves(re.data(), im.data(), unpackRe.data(), unpackIm.data(), outRe.data(),
                   outIm.data());
}

// In place on bit-reversed input: radix 2, decimation in time, positive exponent.
void CBandLimitedSynthesis::halfSizeTransform() {
    double* xr = re.data();
    double* xi = im.data();
    for (int a = 0; a < kHalf; a += 2) {
        const double r = xr[a + 1];
        const double i = xi[a + 1];
        xr[a + 1] = xr[a] - r;
        xi[a + 1] = xi[a] - i;
        xr[a] += r;
        xi[a] += i;
    }
    for (int span = 2; span < kHalf; span *= 2) {
        const double* wr = stageRe.data() + span;
        const double* wi = stageIm.data() + span;
        for (int start = 0; start < kHalf; start += 2 * span)
            butterflies(xr + start, xi + start, xr + start + span, xi + start + span, wr, wi, span);
    }
}
