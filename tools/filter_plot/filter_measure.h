// Drives the seven filter units by type number and measures their magnitude responses from an
// impulse response and a single-bin DFT. Shared by the filter tests and the response plotter.
#pragma once

#include "units/filter_8580.h"
#include "units/filter_bw24db.h"
#include "units/filter_ch12db.h"
#include "units/filter_dirty.h"
#include "units/filter_moog.h"
#include "units/filter_moog2.h"
#include "units/filter_x0x.h"
#include "units/synth_rate.h"

#include <cmath>
#include <complex>
#include <vector>

enum EFilterType {
    kFilterDirty = 1,
    kFilterMoog,
    kFilterMoog2,
    kFilterCh12db,
    kFilterX0x,
    kFilter8580,
    kFilterBw24db,
};

inline SynthRate makeSynthRate(float sampleRate) {
    SynthRate rate;
    rate.set(sampleRate);
    return rate;
}

// One unit of every type at one sample rate, addressed by filter type 1..7.
class CFilterSet {
public:
    explicit CFilterSet(float sampleRate) : rate(makeSynthRate(sampleRate)) {}

    // Types without modes ignore it.
    void setMode(int type, int mode) {
        switch (type) {
        case kFilterDirty:
            dirty.setMode(mode);
            break;
        case kFilterMoog2:
            moog2.setMode(mode);
            break;
        case kFilterCh12db:
            ch12db.setMode(mode);
            break;
        case kFilter8580:
            sid8580.setMode(mode);
            break;
        default:
            break;
        }
    }

    void setCutoff(int type, float cutoff, float resonance, float param = 0.0f) {
        switch (type) {
        case kFilterDirty:
            dirty.setCutoff(cutoff, resonance);
            break;
        case kFilterMoog:
            moog.setCutoff(cutoff, resonance);
            break;
        case kFilterMoog2:
            moog2.setCutoff(cutoff, resonance);
            break;
        case kFilterCh12db:
            ch12db.setCutoff(cutoff, resonance);
            break;
        case kFilterX0x:
            x0x.setCutoff(cutoff, resonance, param);
            break;
        case kFilter8580:
            sid8580.setCutoff(cutoff, resonance);
            break;
        case kFilterBw24db:
            bw24db.setCutoff(cutoff, resonance);
            break;
        default:
            break;
        }
    }

    float process(int type, float in) {
        switch (type) {
        case kFilterDirty:
            return dirty.process(in);
        case kFilterMoog:
            return moog.process(in);
        case kFilterMoog2:
            return moog2.process(in);
        case kFilterCh12db:
            return ch12db.process(in);
        case kFilterX0x:
            return x0x.process(in);
        case kFilter8580:
            return sid8580.process(in);
        case kFilterBw24db:
            return bw24db.process(in);
        default:
            return in;
        }
    }

    void reset(int type) {
        switch (type) {
        case kFilterDirty:
            dirty.reset();
            break;
        case kFilterMoog:
            moog.reset();
            break;
        case kFilterMoog2:
            moog2.reset();
            break;
        case kFilterCh12db:
            ch12db.reset();
            break;
        case kFilterX0x:
            x0x.reset();
            break;
        case kFilter8580:
            sid8580.reset();
            break;
        case kFilterBw24db:
            bw24db.reset();
            break;
        default:
            break;
        }
    }

private:
    SynthRate rate; // declared first: the units read it while they are constructed
    CFilterDirty dirty{&rate};
    CFilterMoog moog{&rate};
    CFilterMoog2 moog2{&rate};
    CFilterCh12db ch12db{&rate};
    CFilterX0x x0x{&rate};
    CFilter8580 sid8580{&rate};
    CFilterBw24db bw24db{&rate};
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
