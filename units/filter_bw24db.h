// Fourth-order Butterworth lowpass (bilinear transform with prewarping) as two biquads; the
// resonance divides both damping terms by 1 + 40 * resonance. Gain 1 at 0 Hz for any resonance.
// Each section is normalised at its own input, so its state stays near the signal's level at
// any cutoff and a jump of the cutoff cannot release the huge transient one front gain would.
#pragma once

#include "units/filter_common.h"
#include "units/synth_rate.h"

class CFilterBw24db {
public:
    explicit CFilterBw24db(const SynthRate* rate);

    void setRate(float sampleRate);
    void setCutoff(float cutoff, float resonance);
    // True where setCutoff with these inputs would change nothing: they clamp to the cutoff and
    // resonance the coefficients came from, the state is finite (else setCutoff resets it) and
    // the output has not been limited (else it carries the ringing).
    bool keepsCoefficients(float cutoff, float resonance) const {
        return filter_common::allFinite(s1a, s2a, s1b, s2b) && !limited &&
               derivedFrom.matches({clampToRange(cutoff, minCutoff, maxCutoff),
                                    clampToRange(resonance, 0.0f, 1.0f)});
    }
    void reset();

    float getMinCutoff() const { return minCutoff; }
    float getMaxCutoff() const { return maxCutoff; }

    float process(float in) {
        const float x = gainA * in;
        const float t1 = x - a1 * s1a - a2 * s2a;
        const float y1 = t1 + 2.0f * s1a + s2a;
        s2a = s1a;
        s1a = t1;
        const float x2 = gainB * y1;
        const float t2 = x2 - b1 * s1b - b2 * s2b;
        const float out = t2 + 2.0f * s1b + s2b;
        s2b = s1b;
        s1b = t2;
        if (!filter_common::withinOutputLimit(out)) [[unlikely]] {
            limited = true;
            return filter_common::limitOutput(out, s1a, s2a, s1b, s2b);
        }
        return out;
    }

private:
    const SynthRate* rate;
    float fourRateSquared = 0.0f;
    float eightRateSquared = 0.0f;
    float twoRate = 0.0f;
    float piOverRate = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float s1a = 0.0f;
    float s2a = 0.0f;
    float s1b = 0.0f;
    float s2b = 0.0f;
    float gainA = 0.0f; // g1: the first section's gain 1 at 0 Hz
    float gainB = 0.0f; // g2: the second section's
    float minCutoff = 0.0f;
    float maxCutoff = 0.0f;
    bool limited = false; // the output has been past its bound since the last reset
    filter_common::CDerivedFrom<2> derivedFrom; // the clamped cutoff and resonance
};
