// Sine, cosine, tangent and the exponential rounded to float without a libm call for most
// arguments: a series in double, accepted when every double within a margin of it rounds to the
// same float. Each series is far closer to the true value than its margin (bounds below), and so
// are the platforms' std::sin, std::cos, std::tan and std::exp, so rounding the library's value
// gives that same float; near a rounding boundary the library decides itself. The margin is
// kMargin absolute for sine and cosine (within 1e-14 of the true value for |x| <= 2: truncation
// below 4e-15, rounding in a sum of terms bounded by cosh 2) and kMargin relative for the
// tangent and the exponential (within 1e-13 of it relative to the value).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace rounded_trig {

constexpr double kMargin = 1e-12;
constexpr double kPi = 3.14159265358979323846;

// The float every double within kMargin of series rounds to, or exact(x) rounded.
inline float roundedIfClear(double series, double (*exact)(double), double x) {
    const float rounded = static_cast<float>(series);
    if (static_cast<float>(series - kMargin) == rounded &&
        static_cast<float>(series + kMargin) == rounded)
        return rounded;
    return static_cast<float>(exact(x));
}

// The same with the margin taken relative to the value.
inline float roundedIfClearRelative(double series, double (*exact)(double), double x) {
    const float rounded = static_cast<float>(series);
    if (static_cast<float>(series * (1.0 - kMargin)) == rounded &&
        static_cast<float>(series * (1.0 + kMargin)) == rounded)
        return rounded;
    return static_cast<float>(exact(x));
}

// 1 / n! for n <= 21; every factorial up to 21! is exact in double.
struct InverseFactorials {
    double value[22];
    constexpr InverseFactorials() : value() {
        double factorial = 1.0;
        for (int n = 0; n < 22; ++n) {
            factorial *= n > 0 ? n : 1;
            value[n] = 1.0 / factorial;
        }
    }
};
constexpr InverseFactorials kInverseFactorials;

// The sum over even k <= top of (-1)^(k/2) x^k / (k + first)!, by Horner over x^2 from the
// highest term down: cos x with first 0, sin x / x with first 1.
inline double alternatingSeries(double x, int first, int top) {
    const double x2 = x * x;
    double sum = 0.0;
    for (int k = top; k >= 0; k -= 2) {
        const double term = kInverseFactorials.value[k + first];
        sum = sum * x2 + ((k / 2) % 2 != 0 ? -term : term);
    }
    return sum;
}

// cos x to x^20, for |x| <= 2.
inline double cosineSeries(double x) {
    return alternatingSeries(x, 0, 20);
}

// sin x to x^21, for |x| <= 2; within 1e-15 of sin x relative to it (x times a sum of at least
// sin(2) / 2).
inline double sineSeries(double x) {
    return x * alternatingSeries(x, 1, 20);
}

// e^r to r^13, for |r| <= 0.35: truncation below 5e-18, within 1e-15 relative. The terms go in
// pairs, then pairs of pairs (Estrin's scheme), a short chain of dependent steps.
inline double expSeries(double r) {
    const double* c = kInverseFactorials.value;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const auto pair = [&](int n) { return c[n] + c[n + 1] * r; };
    const double low = (pair(0) + pair(2) * r2) + (pair(4) + pair(6) * r2) * r4;
    const double high = (pair(8) + pair(10) * r2) + pair(12) * r4;
    return low + high * r8;
}

} // namespace rounded_trig

namespace rounded_trig {

// The sine series of x after moving x by pi or 2 pi onto its range (sin(pi - x) = sin x), for
// -2 <= x <= 2 pi + 2.
inline double reducedSineSeries(double x) {
    const double reduced = x <= 0.5 * kPi ? x : (x <= 1.5 * kPi ? kPi - x : x - 2.0 * kPi);
    return sineSeries(reduced);
}

} // namespace rounded_trig

// sin x rounded to float, as static_cast<float>(std::sin(x)), given reducedSineSeries(x) (which
// a caller may have taken for many angles in one vector loop).
inline float sineRounded(float angle, double series) {
    using rounded_trig::kPi;
    const double x = angle;
    if (!(x >= -2.0 && x <= 2.0 * kPi + 2.0))
        return static_cast<float>(std::sin(x));
    return rounded_trig::roundedIfClear(series, std::sin, x);
}

// sin x rounded to float, as static_cast<float>(std::sin(x)).
inline float sineRounded(float angle) {
    return sineRounded(angle, rounded_trig::reducedSineSeries(angle));
}

// cos x rounded to float, as static_cast<float>(std::cos(x)); the series runs for
// -2 <= x <= 2 pi + 2 after moving x by pi or 2 pi (cos(pi - x) = -cos x).
inline float cosineRounded(float angle) {
    using rounded_trig::cosineSeries;
    using rounded_trig::kPi;
    const double x = angle;
    if (!(x >= -2.0 && x <= 2.0 * kPi + 2.0))
        return static_cast<float>(std::cos(x));
    const double series = x <= 0.5 * kPi   ? cosineSeries(x)
                          : x <= 1.5 * kPi ? -cosineSeries(kPi - x)
                                           : cosineSeries(x - 2.0 * kPi);
    return rounded_trig::roundedIfClear(series, std::cos, x);
}

// tan x rounded to float, as static_cast<float>(std::tan(x)). For |x| <= 1.52 the quotient of
// the two series: there cos x >= 0.05, which the cosine series is within 3e-15 of, so the
// quotient is within 1e-13 of tan x relative to it.
inline float tangentRounded(float angle) {
    const double x = angle;
    if (!(x >= -1.52 && x <= 1.52))
        return static_cast<float>(std::tan(x));
    const double series = rounded_trig::sineSeries(x) / rounded_trig::cosineSeries(x);
    return rounded_trig::roundedIfClearRelative(series, std::tan, x);
}

// e^x rounded to float, as static_cast<float>(std::exp(x)). For |x| <= 80 (a normal float
// either way) e^x = 2^k e^r with k the integer nearest x / ln 2 and r = x - k ln 2, ln 2 in two
// parts so that r is within 1e-14 of its value.
inline float expRounded(float value) {
    const double x = value;
    if (!(x >= -80.0 && x <= 80.0))
        return static_cast<float>(std::exp(x));
    constexpr double kInverseLn2 = 1.4426950408889634;
    constexpr double kLn2High = 6.93147180369123816490e-01; // its low 21 bits are zero
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    const int k = static_cast<int>(x * kInverseLn2 + (x < 0.0 ? -0.5 : 0.5));
    const double r = (x - k * kLn2High) - k * kLn2Low;
    const double power = std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52); // 2^k
    return rounded_trig::roundedIfClearRelative(rounded_trig::expSeries(r) * power, std::exp, x);
}
