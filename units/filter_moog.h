// Four-pole ladder approximation (four one-pole sections, tuning k = 3.6f - 1.6f^2 - 1) with
// negative feedback from the last section through a cubic soft clipper. Lowpass only.
#pragma once

#include "units/filter_common.h"
#include "units/synth_rate.h"

class CFilterMoog {
public:
    explicit CFilterMoog(const SynthRate* rate);

    void setCutoff(float cutoff, float resonance);
    void setRate(float) { derivedFrom.clear(); } // the coefficients read the voice's rate
    void reset();

    float getCutoff() const { return cutoff; }
    float getK() const { return k; }
    float getP() const { return p; }
    float getR() const { return r; }

    float process(float in) {
        const float x = in - r * y4;
        y1 = x * p + oldx * p - k * y1;
        y2 = y1 * p + oldy1 * p - k * y2;
        y3 = y2 * p + oldy2 * p - k * y3;
        y4 = y3 * p + oldy3 * p - k * y4;
        y4 = filter_common::cubicClip(y4);
        oldx = x;
        oldy1 = y1;
        oldy2 = y2;
        oldy3 = y3;
        return y4;
    }

private:
    const SynthRate* rate;
    float cutoff = 0.0f;
    float p = 0.0f;
    float k = 0.0f;
    float r = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    float y3 = 0.0f;
    float y4 = 0.0f;
    float oldx = 0.0f;
    float oldy1 = 0.0f;
    float oldy2 = 0.0f;
    float oldy3 = 0.0f;
    filter_common::CDerivedFrom<2> derivedFrom;
};
