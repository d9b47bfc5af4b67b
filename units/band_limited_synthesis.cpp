#include "units/band_limited_synthesis.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float kPi = 3.14159265358979f; // single-precision 4 * atan(1)
constexpr int kLogSize = 12;
static_assert((1 << kLogSize) == CBandLimitedSynthesis::kSize);

} // namespace

CBandLimitedSynthesis::CBandLimitedSynthesis()
    : cosineBins(kSize / 2 + 1), sineBins(kSize / 2 + 1), re(kSize), im(kSize),
      twiddleRe(kSize / 2), twiddleIm(kSize / 2), bitReversed(kSize) {
    const double turn = 2.0 * 3.14159265358979323846 / kSize;
    for (int k = 0; k < kSize / 2; ++k) {
        twiddleRe[k] = std::cos(turn * k);
        twiddleIm[k] = std::sin(turn * k);
    }
    for (int k = 0; k < kSize; ++k) {
        int reversed = 0;
        for (int bit = 0; bit < kLogSize; ++bit)
            reversed |= ((k >> bit) & 1) << (kLogSize - 1 - bit);
        bitReversed[k] = reversed;
    }
}

float CBandLimitedSynthesis::windowWeight(int h, int count) {
    const float halfPi = kPi * 0.5f;
    const float angleStep = halfPi / static_cast<float>(count);
    const float angle = static_cast<float>(h - 1) * angleStep;
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    return c * c;
}

float CBandLimitedSynthesis::sawCoefficient(int h, int count) {
    return windowWeight(h, count) / static_cast<float>(h);
}

float CBandLimitedSynthesis::parabolaCoefficient(int h, int count) {
    const float square = static_cast<float>(static_cast<double>(h) * h);
    const float scaled = windowWeight(h, count) / square;
    const float sign = (h & 1) != 0 ? -4.0f : 4.0f;
    return sign * scaled;
}

void CBandLimitedSynthesis::synthesize(int count, float* saw, float* parabola) {
    // Harmonic h lands on bin h mod kSize, as the sampled sine's index wraps; bins above half
    // the size mirror onto b' = kSize - b, a sine with its sign flipped, a cosine unchanged.
    std::fill(cosineBins.begin(), cosineBins.end(), 0.0);
    std::fill(sineBins.begin(), sineBins.end(), 0.0);
    for (int h = 1; h <= count; ++h) {
        const int bin = h & (kSize - 1);
        const double sawWeight = sawCoefficient(h, count);
        const double parabolaWeight = parabolaCoefficient(h, count);
        if (bin <= kSize / 2) {
            sineBins[bin] += sawWeight;
            cosineBins[bin] += parabolaWeight;
        } else {
            sineBins[kSize - bin] -= sawWeight;
            cosineBins[kSize - bin] += parabolaWeight;
        }
    }
    // One complex signal carries both: real part the cosine sum (parabola), imaginary part the
    // sine sum (saw). Bins 0 and kSize / 2 have no sine part (sin 0 and sin(pi k) vanish).
    re[0] = cosineBins[0];
    im[0] = 0.0;
    re[kSize / 2] = cosineBins[kSize / 2];
    im[kSize / 2] = 0.0;
    for (int b = 1; b < kSize / 2; ++b) {
        re[b] = 0.5 * (cosineBins[b] + sineBins[b]);
        re[kSize - b] = 0.5 * (cosineBins[b] - sineBins[b]);
        im[b] = 0.0;
        im[kSize - b] = 0.0;
    }
    inverseTransform();
    const double parabolaBase = static_cast<double>(kPi * kPi / 3.0f);
    for (int k = 0; k < kSize; ++k) {
        saw[k] = static_cast<float>(im[k]);
        parabola[k] = static_cast<float>(parabolaBase + re[k]);
    }
}

// In place: x[k] = sum over b of X[b] e^(+2 pi i b k / kSize), radix 2, decimation in time.
void CBandLimitedSynthesis::inverseTransform() {
    for (int k = 0; k < kSize; ++k) {
        const int r = bitReversed[k];
        if (r > k) {
            std::swap(re[k], re[r]);
            std::swap(im[k], im[r]);
        }
    }
    double* xr = re.data();
    double* xi = im.data();
    for (int half = 1, stride = kSize / 2; half < kSize; half *= 2, stride /= 2) {
        for (int start = 0; start < kSize; start += 2 * half) {
            for (int j = 0; j < half; ++j) {
                const double wr = twiddleRe[j * stride];
                const double wi = twiddleIm[j * stride];
                const int a = start + j;
                const int b = a + half;
                const double tr = wr * xr[b] - wi * xi[b];
                const double ti = wr * xi[b] + wi * xr[b];
                xr[b] = xr[a] - tr;
                xi[b] = xi[a] - ti;
                xr[a] += tr;
                xi[a] += ti;
            }
        }
    }
}
