// Sine and cosine rounded to float without a libm call for most arguments: a Taylor series in
// double, accepted when every double within kMargin of it rounds to the same float. The series
// is within 1e-14 of the true value for |x| <= 2 (truncation below 4e-15, rounding in a sum of
// terms bounded by cosh 2), and std::sin / std::cos are far closer than kMargin, so rounding
// std::sin / std::cos gives that same float; near a rounding boundary they decide themselves.
#pragma once

#include <cmath>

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

// sin x to x^21, for |x| <= 2.
inline double sineSeries(double x) {
    return x * alternatingSeries(x, 1, 20);
}

} // namespace rounded_trig

// cos x rounded to float, as static_cast<float>(std::cos(x)), given cosineSeries(x) (which a
// caller may have taken for many angles in one vector loop).
inline float cosineRounded(float angle, double series) {
    const double x = angle;
    if (!(x >= -2.0 && x <= 2.0))
        return static_cast<float>(std::cos(x));
    return rounded_trig::roundedIfClear(series, std::cos, x);
}

// sin x rounded to float, as static_cast<float>(std::sin(x)); the series runs for
// -2 <= x <= 2 pi + 2 after moving x by pi or 2 pi (sin(pi - x) = sin x).
inline float sineRounded(float angle) {
    using rounded_trig::kPi;
    const double x = angle;
    if (!(x >= -2.0 && x <= 2.0 * kPi + 2.0))
        return static_cast<float>(std::sin(x));
    const double reduced = x <= 0.5 * kPi ? x : (x <= 1.5 * kPi ? kPi - x : x - 2.0 * kPi);
    return rounded_trig::roundedIfClear(rounded_trig::sineSeries(reduced), std::sin, x);
}
