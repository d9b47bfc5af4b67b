// Drives the seven filter units by type number and measures their magnitude responses from an
// impulse response and a single-bin DFT. Shared by the filter tests and the response plotter.
#pragma once

#include "units/filter_bank.h"
#include "units/synth_rate.h"

#include <cmath>
#include <complex>
#include <vector>

// Filter types by their stored number, as the tests and the plotter name them.
constexpr int kFilterDirty = static_cast<int>(FilterType::kDirty);
constexpr int kFilterMoog = static_cast<int>(FilterType::kMoog);
constexpr int kFilterMoog2 = static_cast<int>(FilterType::kMoog2);
constexpr int kFilterCh12db = static_cast<int>(FilterType::kCh12db);
constexpr int kFilterX0x = static_cast<int>(FilterType::kX0x);
constexpr int kFilter8580 = static_cast<int>(FilterType::k8580);
constexpr int kFilterBw24db = static_cast<int>(FilterType::kBw24db);

inline SynthRate makeSynthRate(float sampleRate) {
    SynthRate rate;
    rate.set(sampleRate);
    return rate;
}

// One unit of every type at one sample rate, addressed by filter type number 1..7.
class CFilterSet {
public:
    explicit CFilterSet(float sampleRate) : rate(makeSynthRate(sampleRate)) {}

    // Types without modes ignore it.
    // The number reaches the unit as it is, unknown modes included.
    void setMode(int type, int mode) {
        bank.setMode(filterTypeFromIndex(type), static_cast<FilterMode>(mode));
    }
    void setCutoff(int type, float cutoff, float resonance, float param = 0.0f) {
        bank.setCutoff(filterTypeFromIndex(type), cutoff, resonance, param);
    }
    float process(int type, float in) { return bank.process(filterTypeFromIndex(type), in); }
    void reset(int type) { bank.reset(filterTypeFromIndex(type)); }

private:
    SynthRate rate; // declared first: the units read it while they are constructed
    CFilterBank bank{&rate};
};

// Settings of one measurement.
struct FilterSetting {
    int type;
    int mode;
    float cutoff;
    float resonance;
    float param;
};

// Impulse response of a freshly reset unit. The impulse is small so that the Moog clippers stay
// in their linear range; the result is scaled back to a unit impulse.
inline std::vector<double> impulseResponse(CFilterSet& filters, const FilterSetting& setting,
                                           int length) {
    constexpr float kImpulse = 0.001f;
    filters.reset(setting.type);
    filters.setMode(setting.type, setting.mode);
    filters.setCutoff(setting.type, setting.cutoff, setting.resonance, setting.param);
    std::vector<double> response(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        const float out = filters.process(setting.type, i == 0 ? kImpulse : 0.0f);
        response[static_cast<size_t>(i)] = static_cast<double>(out) / kImpulse;
    }
    return response;
}

// Magnitude of the DFT of h at one frequency (Hz): the filter's gain there. The phasor turns by
// multiplication and is recomputed exactly every 1024 samples to keep rounding from building up.
inline double magnitudeAt(const std::vector<double>& h, double frequency, double sampleRate) {
    const double step = -2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const std::complex<double> rotation = std::polar(1.0, step);
    std::complex<double> phasor = 1.0;
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n) {
        sum += h[n] * phasor;
        phasor *= rotation;
        if ((n & 1023) == 1023) {
            phasor = std::polar(1.0, step * static_cast<double>(n + 1));
        }
    }
    return std::abs(sum);
}

// The frequency of highest (or, with findMinimum, lowest) gain on a logarithmic grid between lo
// and hi, refined by golden-section search around the best grid point.
inline double extremeFrequency(const std::vector<double>& h, double sampleRate, double lo,
                               double hi, bool findMinimum) {
    const auto score = [&](double f) {
        const double m = magnitudeAt(h, f, sampleRate);
        return findMinimum ? -m : m;
    };
    constexpr int kGridPoints = 200;
    const double ratio = std::pow(hi / lo, 1.0 / kGridPoints);
    double best = lo;
    double bestScore = score(lo);
    for (int i = 1; i <= kGridPoints; ++i) {
        const double f = lo * std::pow(ratio, i);
        const double s = score(f);
        if (s > bestScore) {
            best = f;
            bestScore = s;
        }
    }
    double a = best / ratio;
    double b = best * ratio;
    const double golden = 0.6180339887498949;
    for (int i = 0; i < 60; ++i) {
        const double c = b - golden * (b - a);
        const double d = a + golden * (b - a);
        if (score(c) > score(d)) {
            b = d;
        } else {
            a = c;
        }
    }
    return 0.5 * (a + b);
}
