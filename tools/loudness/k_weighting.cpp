/*
 * Computes the two K-weighting biquads for a given sample rate and evaluates a biquad's frequency
 * response.
 */
#include "tools/loudness/k_weighting.h"

#include <cmath>

namespace {

// The analogue prototypes behind the standard's 48 kHz coefficients.
constexpr double kShelfFrequency = 1681.974450955533; // Hz
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfBandExponent = 0.4996667741545416; // mid-band gain = high gain ^ this
constexpr double kHighPassFrequency = 38.13547087602444;  // Hz
constexpr double kHighPassQ = 0.5003270373238773;

constexpr double kPi = 3.14159265358979323846;

} // namespace

std::complex<double> CBiquadCoefficients::response(double frequency, double sampleRate) const {
    // z1 is a delay of one sample at this frequency. At 0 Hz it is 1, where the high-pass
    // numerator 1 - 2 + 1 vanishes.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

namespace k_weighting {

CBiquadCoefficients shelf(double sampleRate) {
    // The tangent pre-warps the corner so that the bilinear transform puts it at the right
    // frequency; the sample rate must exceed twice that corner.
    const double k = std::tan(kPi * kShelfFrequency / sampleRate);
    const double high = std::pow(10.0, kShelfGainDb / 20.0);
    const double band = std::pow(high, kShelfBandExponent);
    const double a0 = 1.0 + k / kShelfQ + k * k;
    // The gain is exactly 1 at 0 Hz and high, about 1.585, at half the sample rate.
    return {(high + band * k / kShelfQ + k * k) / a0, 2.0 * (k * k - high) / a0,
            (high - band * k / kShelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
            (1.0 - k / kShelfQ + k * k) / a0};
}

CBiquadCoefficients highPass(double sampleRate) {
    const double k = std::tan(kPi * kHighPassFrequency / sampleRate);
    const double a0 = 1.0 + k / kHighPassQ + k * k;
    // The numerator is not divided by a0, which leaves a pass-band gain of about 1.005 at 48 kHz.
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kHighPassQ + k * k) / a0};
}

} // namespace k_weighting
