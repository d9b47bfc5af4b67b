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

    // A section's second input term is the section before's output of the last sample, which is
    // that section's state before the step: so each section carries one value, and the state
    // fits the 8 vector registers of 32-bit x86 beside the one-pass loop's work.
    float process(float in) {
        const float x = in - r * y4;
        const float n1 = x * p + oldx * p - k * y1;
        const float n2 = n1 * p + y1 * p - k * y2;
        const float n3 = n2 * p + y2 * p - k * y3;
        y4 = filter_common::cubicClip(n3 * p + y3 * p - k * y4);
        oldx = x;
        y1 = n1;
        y2 = n2;
        y3 = n3;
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
    filter_common::CDerivedFrom<2> derivedFrom;
};
