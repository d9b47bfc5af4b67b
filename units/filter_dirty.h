// Resonant lowpass of two one-pole stages with the resonance fed back from their difference
// (feedback q + q / (1 - f)); Low, Band, High and Notch outputs. Cutoff is limited to 20000 Hz.
#pragma once

#include "units/filter_common.h"
#include "units/synth_rate.h"

class CFilterDirty {
public:
    explicit CFilterDirty(const SynthRate* rate);

    void setCutoff(float cutoff, float resonance);
    void setMode(int newMode);
    int getMode() const { return mode; }
    void reset();

    float getCutoff() const { return cutoff; }
    float getF() const { return f; }
    float getFeedback() const { return feedback; }

    float process(float in) {
        const float hp = in - buf0;
        const float bp = buf0 - buf1;
        buf0 = buf0 + f * (hp + feedback * bp);
        buf1 = buf1 + f * (buf0 - buf1);
        float out = 0.0f;
        switch (mode) {
        case 0:
            out = buf1;
            break;
        case 1:
            out = bp;
            break;
        case 2:
            out = hp;
            break;
        case 3:
            out = hp + buf1;
            break;
        default:
            break;
        }
        if (!filter_common::withinOutputLimit(out)) [[unlikely]] {
            return filter_common::limitOutput(out, buf0, buf1);
        }
        return out;
    }

private:
    const SynthRate* rate;
    float cutoff = 0.0f;
    float q = 0.0f;
    int mode = 0;
    float feedback = 0.0f;
    float f = 0.0f;
    float buf0 = 0.0f;
    float buf1 = 0.0f;
};
