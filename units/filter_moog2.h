// Second four-pole ladder approximation: sections b_n = (b_(n-1) + previous b_(n-1)) * p - b_n * f,
// resonance-compensated feedback from b4 through a cubic soft clipper; Low, Band, High, Notch.
#pragma once

#include "units/filter_common.h"
#include "units/synth_rate.h"

// Runs each sample through four one-pole sections in a row, with the clipped last one fed back
// into the next sample's input, and forms the output for the mode from the states. setCutoff()
// supplies the coefficients and clears a non-finite state, which process() leaves in place. The
// SynthRate is held by pointer and must outlive the filter.
class CFilterMoog2 {
public:
    explicit CFilterMoog2(const SynthRate* rate);

    void setCutoff(float cutoff, float resonance);
    void setMode(int newMode) { mode = newMode; }
    int getMode() const { return mode; }
    void reset();

    float getCutoff() const { return cutoff; }
    float getP() const { return p; }
    float getQ() const { return q; }

    float process(float in) {
        const float x = in - q * b4;
        // Each section also needs the previous sample's output of the one before, saved here
        // before it is overwritten; t1 serves b1, then b3.
        float t1 = b1;
        b1 = (x + b0) * p - b1 * f;
        const float t2 = b2;
        b2 = (b1 + t1) * p - b2 * f;
        t1 = b3;
        b3 = (b2 + t2) * p - b3 * f;
        b4 = (b3 + t1) * p - b4 * f;
        b4 = filter_common::cubicClip(b4);
        b0 = x;
        float out = 0.0f;
        switch (mode) {
        case 0:
            out = b4;
            break;
        case 1:
            out = 3.0f * (b3 - b4);
            break;
        case 2:
            out = x - b4;
            break;
        case 3:
            out = (x - b4) + b4;
            break;
        // A mode outside 0..3 gives silence while the sections keep running.
        default:
            break;
        }
        if (!filter_common::withinOutputLimit(out)) [[unlikely]] {
            return filter_common::limitOutput(out, b0, b1, b2, b3, b4);
        }
        return out;
    }

private:
    const SynthRate* rate;
    float cutoff = 0.0f;
    int mode = 0;
    float f = 0.0f;
    float p = 0.0f;
    float q = 0.0f;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float b3 = 0.0f;
    float b4 = 0.0f;
};
