// Glide between notes and the rate-derived lengths of glide and arpeggio steps; the cutoff
// ramp that a "Cutoff" change starts.
#include "engine/tavorn_synth.h"
#include "units/float_convert.h"

#include <cmath>

void CTavornSynth::startGlide(int32_t pitch) {
    // cents x 16384 per sample; a step that comes out as 0 ends the glide on its first sample,
    // which is also what a glide time of no samples (or a nonsense one) does.
    if (glideSamples > 0.0f) {
        const double step =
            static_cast<double>(pitch - glidePitch) / static_cast<double>(glideSamples) * 16384.0 +
            0.5;
        glideStep = truncToInt32(step);
    } else {
        glideStep = 0;
    }
    glideAccumulator = glidePitch * 16384;
    glideTarget = pitch;
}

void CTavornSynth::updateGlideSamples(float seconds) {
    const float samples = synthRate.sampleRate * seconds + 0.5f;
    glideSamples = std::floor(samples);
}

void CTavornSynth::updateArpStepSamples(VstInt32 ms) {
    const float seconds = static_cast<float>(ms) / 1000.0f;
    const int32_t samples = truncToInt32(
        static_cast<double>(seconds) * static_cast<double>(synthRate.sampleRate) + 0.5);
    // A step never lasts less than one sample, so a negative length means the same as 0.
    arpStepSamples = samples > 0 ? samples : 0;
}

void CTavornSynth::setCutoffTarget(float cutoff) {
    if (!std::isfinite(cutoff))
        return;
    // A live cutoff gone non-finite (a hostile record) cannot ramp: take the target at once.
    if (!std::isfinite(live.cutoff) || cutoff == live.cutoff) {
        live.cutoff = cutoff;
        cutoffStep = 0.0f;
        return;
    }
    cutoffTarget = cutoff;
    const float distance = cutoff - live.cutoff;
    // 0.005 x sample rate Hz per sample toward the target
    const float divisor = std::fabs(distance) * 10.0f * rampFactor;
    cutoffStep = distance / divisor;
}
