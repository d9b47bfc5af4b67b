// State-variable filter in the manner of the 8580 chip: both integrators step at a fixed 5 us,
// `substeps` times per output sample, so the effective cutoff scales with substeps * 5 us * rate
// (1.1025 at 44100 Hz). The highpass subtracts the input, so every output is inverted.
#pragma once

#include "units/filter_common.h"
#include "units/synth_rate.h"

class CFilter8580 {
public:
    explicit CFilter8580(const SynthRate* rate);

    void setRate(float sampleRate);
    void setCutoff(float cutoff, float resonance);
    void setMode(int newMode) { mode = newMode; }
    int getMode() const { return mode; }
    void reset();

    float getCutoff() const { return cutoff; }
    float getResonance() const { return resonance; }
    int getSubsteps() const { return substeps; }
    float getW() const { return w; }
    float getInvQ() const { return invQ; }

    float process(float in) {
        for (int i = 0; i < substeps; ++i) {
            vlp = vlp - w * vbp;
            vbp = vbp - w * vhp;
            vhp = vbp * invQ - vlp - in;
        }
        float out = 0.0f;
        switch (mode) {
        case 0:
            out = vlp;
            break;
        case 1:
            out = vbp;
            break;
        case 2:
            out = vhp;
            break;
        case 3:
            out = vlp + vhp;
            break;
        default:
            break;
        }
        if (!filter_common::withinOutputLimit(out)) [[unlikely]] {
            return filter_common::limitOutput(out, vhp, vbp, vlp);
        }
        return out;
    }

private:
    const SynthRate* rate;
    float cutoff = 0.0f;
    float resonance = 0.0f;
    int mode = 0;
    int substeps = 0;
    float w = 0.0f;
    float invQ = 0.0f;
    float vhp = 0.0f;
    float vbp = 0.0f;
    float vlp = 0.0f;
};
