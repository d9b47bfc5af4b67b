// The settings the voice plays from: the fields of the current program without its name.
// Parameter changes and program selection write them; the render loop only reads them, except
// for `cutoff`, which the cutoff ramp moves toward its target.
#pragma once

#include "plugin/synth_program.h"

#include <cstdint>

struct LiveSettings {
    float volume;
    float panning;
    int32_t coarse;
    int32_t fine;
    int32_t filterType;
    int32_t filterMode;
    float cutoff;
    float resonance;
    int32_t arpMode; // -1 = off, 0..7 = pattern; always within -1..7 here
    int32_t arpSpeed;
    uint8_t glideMode;
    float glideSpeed;
    OscSettings osc[3];
    float ampAttack;
    float modAttack;
    float ampHold;
    float modHold;
    float ampDecay;
    float modDecay;
    float ampSustain;
    float modSustain;
    float ampRelease;
    float modRelease;
    float lfoSpeed;
    int32_t lfoWave;
    int32_t lfoPulseWidth;
    uint8_t lfoTrigger;
    ModSlot mod[4];
    float filterParam;
};
