// The K-weighting of loudness measurement: a high shelf of about +4 dB above 1.5 kHz (the
// acoustic effect of the head) followed by a second-order high-pass near 38 Hz. Both are
// biquads obtained from their analogue prototypes by the bilinear transform, so any sample rate
// gets the same curve; at 48 kHz they reproduce the coefficients the measurement standard lists.
#pragma once

#include <complex>

struct CBiquadCoefficients {
    double b0, b1, b2, a1, a2; // a0 normalised to 1

    // The filter's complex gain at a frequency (Hz) for a sample rate.
    std::complex<double> response(double frequency, double sampleRate) const;
};

// One channel of one biquad, transposed direct form II in double precision.
class CBiquad {
public:
    explicit CBiquad(const CBiquadCoefficients& c) : c(c) {}
    double process(double x) {
        const double y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

private:
    CBiquadCoefficients c;
    double s1 = 0.0;
    double s2 = 0.0;
};

namespace k_weighting {

CBiquadCoefficients shelf(double sampleRate);
CBiquadCoefficients highPass(double sampleRate);

} // namespace k_weighting
