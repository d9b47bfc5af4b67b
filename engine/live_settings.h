// The settings the voice plays from: the fields of the current program without its name.
// Parameter changes and program selection write them; the render loop only reads them, except
// for `cutoff`, which the cutoff ramp moves toward its target.
#pragma once

#include "plugin/synth_program.h"

#include <cmath>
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

// A loaded record may hold any float as a level or the pan; one that is not finite plays as 0
// (the record keeps its bytes), so it can never carry NaN or infinity into the output.
inline void silenceNonFiniteLevels(LiveSettings& s) {
    auto silenced = [](float& level) {
        if (!std::isfinite(level))
            level = 0.0f;
    };
    silenced(s.volume);
    silenced(s.panning);
    for (OscSettings& osc : s.osc)
        silenced(osc.volume);
}
