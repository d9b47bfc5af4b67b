// The per-sample render loop: event timing, ramps, glide, modulation, arpeggio, oscillators,
// mixer, filter and the output stage.
#include "engine/arpeggiator.h"
#include "engine/float_mode_guard.h"
#include "engine/modulation_matrix.h"
#include "engine/ramp.h"
#include "engine/tavorn_synth.h"
#include "units/envelope.h"
#include "units/lfo.h"
#include "units/oscillator.h"

#include <cstdint>
#include <cstring>

#include <xmmintrin.h>

namespace {

constexpr int64_t kMaxPulseWidth = 65535;
constexpr float kMixClamp = 2.0f;      // bound of one oscillator's contribution to the mix
constexpr float kMixScale = 0.333333f; // the float nearest 0.333333, not exactly one third

int64_t clampInt(int64_t x, int64_t lo, int64_t hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// The last line of defence: a sample that is not finite (a fault upstream) goes out as 0, so the
// host never receives NaN or infinity. The test looks at the exponent bits only, which raises no
// floating-point flag and leaves every finite sample as it is.
void silenceNonFinite(float** outputs, VstInt32 frames) {
    for (int channel = 0; channel < 2 && frames > 0; ++channel) {
        float* samples = outputs[channel];
        for (VstInt32 i = 0; i < frames; ++i) {
            uint32_t bits = 0;
            std::memcpy(&bits, samples + i, sizeof bits);
            if ((bits & 0x7F800000u) == 0x7F800000u)
                samples[i] = 0.0f;
        }
    }
}

} // namespace

void CTavornSynth::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    renderBlock(outputs, sampleFrames, true);
    silenceNonFinite(outputs, sampleFrames);
}

void CTavornSynth::process(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    renderBlock(outputs, sampleFrames, false);
    silenceNonFinite(outputs, sampleFrames);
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

// One sample of the full pipeline, in its order of steps; events are the caller's.
void CTavornSynth::renderSample(float& outLeft, float& outRight) {
    const float nyquist = synthRate.nyquist;
    advanceRamp(live.cutoff, cutoffStep, cutoffTarget);

    ModWorkingValues w;
    w.volume = live.volume;
    int64_t coarse = live.coarse;
    w.fine = live.fine;
    w.cutoff = live.cutoff;
    w.resonance = live.resonance;
    w.filterParam = live.filterParam;
    w.panning = live.panning;

    advanceFilterCounter(1);

    advanceRamp(ctrl1Value, ctrl1Step, ctrl1Target);
    advanceRamp(velocityValue, velocityStep, velocityTarget);

    outLeft = 0.0f;
    outRight = 0.0f;
    if (currentNote == -1)
        return;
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
            0.0f, velocityValue, ctrl1Value, modEnvelopeOut, lfoOut, lfoOut * modEnvelopeOut,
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
        setOscillatorPitch(j, w.pitch[j] + tuning);
        out[j] = oscillators[j]->render();
    }

    float sum = 0.0f;
    for (int j = 0; j < kNumOscillators; ++j)
        sum = sum + mixerInput(j, out[j], out[(j + 1) % kNumOscillators], w.oscVolume[j]);
    float mix = sum * kMixScale;
    mix = filters.process(filterTypeFromIndex(live.filterType), mix);
    const float voice = mix * gain;
    outLeft = (1.0f - w.panning) * voice;
    outRight = w.panning * voice;
}

// Clamps the pitch to the tables and hands it to the oscillator; setPitch only re-reads the
// tables, so an unchanged pitch keeps them.
inline void CTavornSynth::setOscillatorPitch(int j, int64_t cents) {
    COscillator& oscillator = *oscillators[j];
    const auto pitch = static_cast<int32_t>(clampInt(cents, 0, SynthTables::kMaxPitch));
    if (pitch != oscillator.getPitch())
        oscillator.setPitch(pitch);
}

// Oscillator j's contribution to the mix: ring-modulated by the next one's raw output when its
// switch is on, scaled by its volume, bounded.
inline float CTavornSynth::mixerInput(int j, float out, float nextOut, float oscVolume) const {
    float x = out;
    if (live.osc[j].ring)
        x = x * nextOut;
    x = x * oscVolume;
    return clampToRange(x, -kMixClamp, kMixClamp);
}

// The filter counter n samples on: it counts down to 0 and then reads 128 again.
inline void CTavornSynth::advanceFilterCounter(int n) {
    if (n <= filterUpdateCounter) {
        filterUpdateCounter -= n;
        return;
    }
    const int32_t afterReload = n - filterUpdateCounter - 1;
    filterUpdateCounter = kFilterUpdateInterval - afterReload % (kFilterUpdateInterval + 1);
}

// The ramps that run whether or not a note sounds, n samples on. Each moves only itself, so
// they can advance one after the other.
void CTavornSynth::advanceRampsBy(int n) {
    advanceRampBy(live.cutoff, cutoffStep, cutoffTarget, n);
    advanceRampBy(ctrl1Value, ctrl1Step, ctrl1Target, n);
    advanceRampBy(velocityValue, velocityStep, velocityTarget, n);
}

// n samples without a note: only the ramps and the counter move.
void CTavornSynth::renderSilence(float* left, float* right, int n, bool replacing) {
    advanceRampsBy(n);
    advanceFilterCounter(n);
    if (!replacing)
        return;
    for (int k = 0; k < n; ++k) {
        left[k] = 0.0f;
        right[k] = 0.0f;
    }
}

// A voice whose every setting holds for a run of samples: no modulation slot, no glide, no
// oscillator following its link. Only the envelopes and the arpeggio step move between events.
bool CTavornSynth::voiceIsSteady() const {
    if (glideActive || anyModSlotActive(live.mod))
        return false;
    for (const COscillator* oscillator : oscillators)
        if (oscillator->followsLink())
            return false;
    return true;
}

// Up to n samples of a steady voice, each unit a run at a time; returns how many it rendered.
// The run stops before the next filter coefficient update and at the end of an arpeggio step,
// so that pitch and coefficients hold throughout. Every sample comes out as renderSample's.
int CTavornSynth::renderSteadyVoice(float* left, float* right, int n, bool replacing) {
    // The run's first sample: the cutoff ramp, the counter and the coefficient update.
    advanceRamp(live.cutoff, cutoffStep, cutoffTarget);
    advanceFilterCounter(1);
    updateFilter(live.cutoff, live.resonance, live.filterParam);
    int run = n < kRunLength ? n : kRunLength;
    if (run > filterUpdateCounter + 1)
        run = filterUpdateCounter + 1; // the next update starts the next run

    int64_t coarse = live.coarse;
    const int32_t arpMode = live.arpMode;
    if (arpMode >= 0 && arpMode < kNumArpPatterns) {
        if (run > arpCountdown)
            run = arpCountdown > 1 ? arpCountdown : 1; // the step's last sample ends the run
        coarse += stepArpeggio(arpMode, arpStepIndex, arpCountdown, arpStepSamples);
        if (run > 1) {
            arpCountdown -= run - 1;
            if (arpCountdown <= 0) {
                arpCountdown = arpStepSamples;
                ++arpStepIndex;
            }
        }
    }
    // The rest of the run: the ramps (the cutoff ramp's first sample is done) and the counter.
    advanceRampBy(live.cutoff, cutoffStep, cutoffTarget, run - 1);
    advanceRampBy(ctrl1Value, ctrl1Step, ctrl1Target, run);
    advanceRampBy(velocityValue, velocityStep, velocityTarget, run);
    advanceFilterCounter(run - 1);

    modEnvelope->skip(run);
    lfo->skip(run);
    float gain[kRunLength];
    ampEnvelope->render(gain, run);
    const float volume = live.volume;
    for (int k = 0; k < run; ++k)
        gain[k] = gain[k] * volume;

    float out[kNumOscillators][kRunLength];
    const int64_t tuning = coarse * 100 + live.fine;
    for (int j = 0; j < kNumOscillators; ++j) {
        setOscillatorPitch(j, int64_t{live.osc[j].coarse} * 100 + live.osc[j].fine + glidePitch +
                                  tuning);
        oscillators[j]->renderBlock(out[j], run);
    }

    float mix[kRunLength];
    mixRun(out, mix, run);
    filters.processRun(filterTypeFromIndex(live.filterType), mix, run);
    writeRun(mix, gain, left, right, run, replacing);
    return run;
}

// The mixer over a run: mixerInput's operations lane by lane, four samples at a time, then one
// at a time for the rest.
void CTavornSynth::mixRun(const float (&out)[kNumOscillators][kRunLength], float* mix,
                          int n) const {
    const float oscVolume[kNumOscillators] = {live.osc[0].volume, live.osc[1].volume,
                                              live.osc[2].volume};
    const bool ring[kNumOscillators] = {live.osc[0].ring != 0, live.osc[1].ring != 0,
                                        live.osc[2].ring != 0};
    const __m128 lo = _mm_set1_ps(-kMixClamp);
    const __m128 hi = _mm_set1_ps(kMixClamp);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 raw[kNumOscillators] = {_mm_loadu_ps(out[0] + k), _mm_loadu_ps(out[1] + k),
                                             _mm_loadu_ps(out[2] + k)};
        __m128 sum = _mm_setzero_ps();
        for (int j = 0; j < kNumOscillators; ++j) {
            __m128 x = raw[j];
            if (ring[j])
                x = _mm_mul_ps(x, raw[(j + 1) % kNumOscillators]);
            x = _mm_mul_ps(x, _mm_set1_ps(oscVolume[j]));
            // max(x, lo) is x > lo ? x : lo and min(x, hi) is x < hi ? x : hi, as clampToRange.
            x = _mm_min_ps(_mm_max_ps(x, lo), hi);
            sum = _mm_add_ps(sum, x);
        }
        _mm_storeu_ps(mix + k, _mm_mul_ps(sum, _mm_set1_ps(kMixScale)));
    }
    for (; k < n; ++k) {
        float sum = 0.0f;
        for (int j = 0; j < kNumOscillators; ++j)
            sum = sum + mixerInput(j, out[j][k], out[(j + 1) % kNumOscillators][k], oscVolume[j]);
        mix[k] = sum * kMixScale;
    }
}

// The output stage over a run: voice = mix x gain, split by the linear panning law, replacing
// or added to the host's samples.
void CTavornSynth::writeRun(const float* mix, const float* gain, float* left, float* right, int n,
                            bool replacing) const {
    const float panning = live.panning;
    const float leftShare = 1.0f - panning;
    const __m128 leftShares = _mm_set1_ps(leftShare);
    const __m128 rightShares = _mm_set1_ps(panning);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 voice = _mm_mul_ps(_mm_loadu_ps(mix + k), _mm_loadu_ps(gain + k));
        __m128 outLeft = _mm_mul_ps(leftShares, voice);
        __m128 outRight = _mm_mul_ps(rightShares, voice);
        if (!replacing) {
            outLeft = _mm_add_ps(_mm_loadu_ps(left + k), outLeft);
            outRight = _mm_add_ps(_mm_loadu_ps(right + k), outRight);
        }
        _mm_storeu_ps(left + k, outLeft);
        _mm_storeu_ps(right + k, outRight);
    }
    for (; k < n; ++k) {
        const float voice = mix[k] * gain[k];
        const float outLeft = leftShare * voice;
        const float outRight = panning * voice;
        if (replacing) {
            left[k] = outLeft;
            right[k] = outRight;
        } else {
            left[k] += outLeft;
            right[k] += outRight;
        }
    }
}

// The per-sample reference: every sample through renderSample.
void CTavornSynth::renderBlockPerSample(float** outputs, VstInt32 frames, bool replacing) {
    if (frames <= 0)
        return;
    CFloatModeGuard floatMode;
    for (VstInt32 i = 0; i < frames; ++i) {
        if (pendingOffset == 0)
            takeDueEvents();
        float outLeft = 0.0f;
        float outRight = 0.0f;
        renderSample(outLeft, outRight);
        writeFrame(outputs, i, outLeft, outRight, replacing);
        if (pendingOffset > 0 && i + 1 >= pendingOffset)
            dispatchHeldBackEvent();
    }
    flushEventsAtBlockEnd();
}

inline void CTavornSynth::writeFrame(float** outputs, VstInt32 i, float outLeft, float outRight,
                                     bool replacing) {
    if (replacing) {
        outputs[0][i] = outLeft;
        outputs[1][i] = outRight;
    } else {
        outputs[0][i] += outLeft;
        outputs[1][i] += outRight;
    }
}

// Runs of samples between events: no event acts inside a run, so the settings hold for it.
void CTavornSynth::renderBlock(float** outputs, VstInt32 frames, bool replacing) {
    if (frames <= 0)
        return;
    CFloatModeGuard floatMode;
    float* left = outputs[0];
    float* right = outputs[1];
    VstInt32 i = 0;
    while (i < frames) {
        if (pendingOffset == 0)
            takeDueEvents();
        // The held-back event acts after the sample before its offset, at least one sample on.
        VstInt32 end = frames;
        if (pendingOffset > 0 && pendingOffset < end)
            end = pendingOffset > i ? pendingOffset : i + 1;
        const int n = end - i;
        if (currentNote == -1) {
            renderSilence(left + i, right + i, n, replacing);
            i = end;
        } else if (voiceIsSteady()) {
            i += renderSteadyVoice(left + i, right + i, n, replacing);
        } else {
            float outLeft = 0.0f;
            float outRight = 0.0f;
            renderSample(outLeft, outRight);
            writeFrame(outputs, i, outLeft, outRight, replacing);
            ++i;
        }
        if (pendingOffset > 0 && i >= pendingOffset)
            dispatchHeldBackEvent();
    }
    flushEventsAtBlockEnd();
}
