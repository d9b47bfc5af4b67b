// Chamberlin state-variable filter, 12 dB per octave, whose input is scaled by the damping (a
// constant input settles at damp times itself in Low mode); Low, Band, High and Notch outputs.
#pragma once

#include "units/filter_common.h"
#include "units/synth_rate.h"

class CFilterCh12db {
public:
    explicit CFilterCh12db(const SynthRate* rate);

    void setCutoff(float cutoff, float resonance);
    void setRate(float) { derivedFrom.clear(); } // the coefficients read the voice's rate
    void setMode(int newMode) { mode = newMode; }
    int getMode() const { return mode; }
    void reset();

    float getCutoff() const { return cutoff; }
    float getF() const { return f; }
    float getDamp() const { return damp; }

    float process(float in) {
        low = low + f * band;
        high = damp * in - low - damp * band;
        band = f * high + band;
        notch = high + low;
        float out = 0.0f;
        switch (mode) {
        case 0:
            out = low;
            break;
        case 1:
            out = band;
            break;
        case 2:
            out = high;
            break;
        case 3:
            out = notch;
            break;
        default:
            break;
        }
        if (!filter_common::withinOutputLimit(out)) [[unlikely]] {
            return filter_common::limitOutput(out, low, band, high, notch);
        }
        return out;
    }

private:
    const SynthRate* rate;
    float cutoff = 0.0f;
    float damp = 0.0f;
    int mode = 0;
    float f = 0.0f;
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;
    float notch = 0.0f;
    filter_common::CDerivedFrom<2> derivedFrom;
};
