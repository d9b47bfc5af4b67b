// Resonant lowpass of two one-pole stages with the resonance fed back from their difference
// (feedback q + q / (1 - f)); Low, Band, High and Notch outputs. Cutoff is limited to 20000 Hz.
#pragma once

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
        switch (mode) {
        case 0:
            return buf1;
        case 1:
            return bp;
        case 2:
            return hp;
        case 3:
            return hp + buf1;
        default:
            return 0.0f;
        }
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
