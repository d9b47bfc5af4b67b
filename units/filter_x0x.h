// Two-pole resonator y = c2 * x + c0 * y1 + c1 * y2 (gain 1 at 0 Hz) whose pole radius and angle
// come from an exponential map of cutoff, filter parameter and resonance. Lowpass only.
// Caveat: reset clears the coefficients too, so the unit is silent until its next setCutoff.
#pragma once

#include "units/filter_common.h"
#include "units/synth_rate.h"

class CFilterX0x {
public:
    explicit CFilterX0x(const SynthRate* rate);

    void setCutoff(float cutoff, float resonance, float param);
    // True where setCutoff with these inputs would change nothing: they clamp to the inputs the
    // coefficients came from, and the state is finite (else setCutoff resets it).
    bool keepsCoefficients(float newCutoff, float resonance, float param) const {
        float inputs[3];
        clampInputs(newCutoff, resonance, param, inputs);
        return filter_common::allFinite(y1, y2) && derivedFrom.matches(inputs);
    }
    void setRate(float) { derivedFrom.clear(); } // the coefficients read the voice's rate
    void reset();

    float getCutoff() const { return cutoff; }
    float getResonanceQ() const { return resonanceQ; }
    float getC0() const { return c0; }
    float getC1() const { return c1; }
    float getC2() const { return c2; }

    float process(float in) {
        const float y = c1 * y2 + c0 * y1 + c2 * in;
        y2 = y1;
        y1 = y;
        if (!filter_common::withinOutputLimit(y)) [[unlikely]] {
            limited = true;
            return filter_common::limitOutput(y, y1, y2);
        }
        return y;
    }

private:
    // The cutoff, resonance and filter parameter clamped to their ranges.
    void clampInputs(float newCutoff, float resonance, float param, float (&inputs)[3]) const {
        inputs[0] = clampToRange(newCutoff, 0.0f, rate->nyquist);
        inputs[1] = clampToRange(resonance, 0.0f, 1.0f);
        inputs[2] = clampToRange(param, -1.0f, 1.0f);
    }

    const SynthRate* rate;
    float cutoff = 0.0f;
    float lastResonance = 1.0f;
    float resonanceQ = 0.0f;
    float c0 = 0.0f;
    float c1 = 0.0f;
    float c2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    bool limited = false; // the output has been past its bound since the last reset
    filter_common::CDerivedFrom<3> derivedFrom;
};
