// The per-sample render loop: event timing, ramps, glide, modulation, arpeggio, oscillators,
// mixer, filter and the output stage.
#include "engine/arpeggiator.h"
#include "engine/filter_dispatch.h"
#include "engine/float_mode_guard.h"
#include "engine/modulation_matrix.h"
#include "engine/ramp.h"
#include "engine/tavorn_synth.h"
#include "units/envelope.h"
#include "units/lfo.h"
#include "units/oscillator.h"

#include <cstdint>

namespace {

constexpr int64_t kMaxPitch = 14399; // cents; the top of the pitch tables
constexpr int64_t kMaxPulseWidth = 65535;
constexpr float kMixClamp = 2.0f;      // bound of one oscillator's contribution to the mix
constexpr float kMixScale = 0.333333f; // the float nearest 0.333333, not exactly one third

int64_t clampInt(int64_t x, int64_t lo, int64_t hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace

void CTavornSynth::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    renderBlock(outputs, sampleFrames, true);
}

void CTavornSynth::process(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    renderBlock(outputs, sampleFrames, false);
}

// Takes events in arrival order until one with a positive offset is held back. Events due now
// (offset 0, or a negative offset, which counts as 0) act at once.
inline void CTavornSynth::takeDueEvents() {
    MidiEventQueue& queue = *eventQueue;
    while (!queue.empty()) {
        const int32_t offset = queue.frontOffset();
        const int32_t status = queue.frontStatus();
        const int32_t data1 = queue.frontData1();
        const int32_t data2 = queue.frontData2();
        queue.pop();
        if (offset <= 0) {
            handleMidiEvent(status, data1, data2);
            continue;
        }
        pendingStatus = status;
        pendingData1 = data1;
        pendingData2 = data2;
        pendingOffset = offset;
        return;
    }
}

void CTavornSynth::dispatchHeldBackEvent() {
    pendingOffset = 0;
    handleMidiEvent(pendingStatus, pendingData1, pendingData2);
}

// Events belong to the block they were sent for: whatever the block did not reach acts right
// after its last sample, in order, so nothing spills into a later block.
void CTavornSynth::flushEventsAtBlockEnd() {
    if (pendingOffset > 0)
        dispatchHeldBackEvent();
    MidiEventQueue& queue = *eventQueue;
    while (!queue.empty()) {
        const int32_t status = queue.frontStatus();
        const int32_t data1 = queue.frontData1();
        const int32_t data2 = queue.frontData2();
        queue.pop();
        handleMidiEvent(status, data1, data2);
    }
}

// One glide sample: the pitch moves by glideStep (cents x 16384) until it meets its target. The
// sum is formed in 64 bits so that no step can overflow; a step of 0 ends the glide at once.
inline void CTavornSynth::advanceGlide() {
    const int64_t accumulator = int64_t{glideAccumulator} + glideStep;
    const int64_t pitch = accumulator >> 14;
    const bool arrived = glideStep > 0   ? pitch >= glideTarget
                         : glideStep < 0 ? pitch <= glideTarget
                                         : true;
    if (arrived) {
        glideActive = false;
        glidePitch = glideTarget;
        return;
    }
    glideAccumulator = static_cast<int32_t>(accumulator);
    glidePitch = static_cast<int32_t>(pitch);
}

void CTavornSynth::renderBlock(float** outputs, VstInt32 frames, bool replacing) {
    if (frames <= 0)
        return;
    CFloatModeGuard floatMode;
    float* left = outputs[0];
    float* right = outputs[1];
    const float nyquist = synthRate.nyquist;

    for (VstInt32 i = 0; i < frames; ++i) {
        if (pendingOffset == 0)
            takeDueEvents();
        advanceRamp(live.cutoff, cutoffStep, cutoffTarget);

        ModWorkingValues w;
        w.volume = live.volume;
        int64_t coarse = live.coarse;
        w.fine = live.fine;
        w.cutoff = live.cutoff;
        w.resonance = live.resonance;
        w.filterParam = live.filterParam;
        w.panning = live.panning;

        if (filterUpdateCounter > 0)
            --filterUpdateCounter;
        else
            filterUpdateCounter = kFilterUpdateInterval;

        advanceRamp(ctrl1Value, ctrl1Step, ctrl1Target);
        advanceRamp(velocityValue, velocityStep, velocityTarget);

        float outLeft = 0.0f;
        float outRight = 0.0f;
        if (currentNote != -1) {
            for (int j = 0; j < kNumOscillators; ++j) {
                w.oscVolume[j] = live.osc[j].volume;
                w.pulseWidth[j] = pulseWidthBase[j];
                w.pulseWidthSet[j] = false;
            }
            w.lfoSpeed = live.lfoSpeed;
            w.lfoSpeedSet = false;

            if (glideActive)
                advanceGlide();
            for (int j = 0; j < kNumOscillators; ++j)
                w.pitch[j] = int64_t{live.osc[j].coarse} * 100 + live.osc[j].fine + glidePitch;

            const float modEnvelopeOut = modEnvelope->process();
            const float lfoOut = lfo->process();
            if (anyModSlotActive(live.mod)) {
                const float sources[kNumModSources] = {
                    0.0f,           velocityValue, ctrl1Value,
                    modEnvelopeOut, lfoOut,        lfoOut * modEnvelopeOut,
                };
                applyModulation(live.mod, sources, nyquist, w);
                for (int j = 0; j < kNumOscillators; ++j)
                    if (w.pulseWidthSet[j])
                        oscillators[j]->setPulseWidth(
                            static_cast<int32_t>(clampInt(w.pulseWidth[j], 0, kMaxPulseWidth)));
                if (w.lfoSpeedSet)
                    lfo->setSpeed(w.lfoSpeed);
            }

            const int32_t arpMode = live.arpMode;
            if (arpMode >= 0 && arpMode < kNumArpPatterns)
                coarse += stepArpeggio(arpMode, arpStepIndex, arpCountdown, arpStepSamples);

            const float gain = ampEnvelope->process() * w.volume;
            updateFilter(w.cutoff, w.resonance, w.filterParam);

            float out[kNumOscillators];
            const int64_t tuning = coarse * 100 + w.fine;
            for (int j = 0; j < kNumOscillators; ++j) {
                COscillator& oscillator = *oscillators[j];
                const auto pitch =
                    static_cast<int32_t>(clampInt(w.pitch[j] + tuning, 0, kMaxPitch));
                // setPitch only re-reads the tables for the pitch; an unchanged pitch keeps them.
                if (pitch != oscillator.getPitch())
                    oscillator.setPitch(pitch);
                out[j] = oscillator.render();
            }

            float sum = 0.0f;
            for (int j = 0; j < kNumOscillators; ++j) {
                float x = out[j];
                if (live.osc[j].ring)
                    x = x * out[(j + 1) % kNumOscillators];
                x = x * w.oscVolume[j];
                x = clampToRange(x, -kMixClamp, kMixClamp);
                sum = sum + x;
            }
            float mix = sum * kMixScale;
            mix = processFilter(live.filterType, mix);
            const float voice = mix * gain;
            outLeft = (1.0f - w.panning) * voice;
            outRight = w.panning * voice;
        }

        if (replacing) {
            left[i] = outLeft;
            right[i] = outRight;
        } else {
            left[i] += outLeft;
            right[i] += outRight;
        }

        if (pendingOffset > 0 && i + 1 >= pendingOffset)
            dispatchHeldBackEvent();
    }
    flushEventsAtBlockEnd();
}
