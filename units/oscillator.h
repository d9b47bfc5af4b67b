// One tone generator: band-limited saw, pulse and triangle from the wavetables of its rate's
// table set, an interpolated sine, and a 23-bit shift-register noise clocked once per period.
// Hard sync restarts the phase when the linked oscillator's phase wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "units/noise_register.h"
#include "units/synth_tables.h"

struct SteadyWave;

class COscillator {
public:
    enum Wave { kSaw = 0, kPulse = 1, kTri = 2, kSine = 3, kNoise = 4 };
    static constexpr uint32_t kNoiseSeed = noise_register::kSeed;
    static constexpr int kFractionBits = 16; // phase: 12-bit index . 16-bit fraction
    // The weight of one fraction step: u * kFractionWeight is exactly u / 65536.
    static constexpr float kFractionWeight = 1.0f / 65536.0f;
    static constexpr int kMaxRun = 256; // longest run renderGroup takes

    // One oscillator's settings for every sample of a run: pitch in cents and, unless null,
    // the pulse width; both are clamped as setPitch and setPulseWidth clamp them.
    struct RunInput {
        const int32_t* pitch;
        const int32_t* pulseWidth;
    };

    // Reads the tables of set, which must outlive the oscillator or its next setTables.
    explicit COscillator(const SynthTables& set);
    // Without a rate's tables yet: setTables must come before the first setPitch or render.
    explicit COscillator(const SynthFixedTables& fixedSet);

    // Switches to another table set and re-takes the pitch from it.
    void setTables(const SynthTables& set);
    void setPitch(int cents);
    void setWave(int value);
    void setPulseWidth(int width);
    void setSync(bool on) { sync = on; }
    void setLink(COscillator* master) { link = master; }

    float render();
    // Renders n samples at the current pitch and pulse width, exactly as n calls of render().
    // An oscillator that follows its link (see followsLink) restarts with its master's wrap in
    // the same sample, so it renders one sample at a time, after its master.
    void renderBlock(float* out, int n) {
        if (n == 1)
            *out = render();
        else
            renderSamples(out, n);
    }
    bool followsLink() const { return sync && link != nullptr; }
    // n samples on at the current pitch, without them: as n calls of render().
    void moveOn(int n);
    // The next run at the current pitch and pulse width as a steady wave from phase on by step
    // (see steady_wave.h), for a caller that renders it in its own loop; false where the run has
    // no closed form (it renders through renderBlock). After the run's n samples,
    // finishSteadyRun(n) moves the phase on as renderBlock(out, n) does.
    bool steadyRun(SteadyWave& wave, uint32_t& phase, uint32_t& step) const;
    void finishSteadyRun(int n);

    // Hard sync at held pitches and pulse widths, for a caller that renders a group's steady
    // waves in its own loop: how many of the next n samples (at least 1) every oscillator of the
    // group renders as one steady wave, a follower's stretch ending with the sample in which it
    // restarts (but a noise follower's: a restart leaves its value); 0 where one has no closed
    // form. stretchRun gives each oscillator's wave as steadyRun does, a follower's too, and
    // noiseRun a noise oscillator's samples through its restarts; after the stretch's samples,
    // finishSteadyStretch moves the group on as render() would, each follower with its restarts.
    static int steadyStretch(const COscillator* group, int count, int n);
    bool stretchRun(SteadyWave& wave, uint32_t& phase, uint32_t& step) const;
    void noiseRun(float* out, int n) const;
    static void finishSteadyStretch(COscillator* group, int count, int n);
    // n samples of the group at its current pitches and pulse widths into out[j]: exactly as n
    // rounds of render() in group order. An oscillator whose out[j] is null moves on without its
    // samples.
    static void renderHeldGroup(COscillator* group, int count, float* const* out, int n);

    // Renders group[0 .. count) over n samples (at most kMaxRun), each oscillator j from
    // input[j] into out[j]: exactly as n rounds of setPulseWidth and setPitch for every
    // oscillator, then render() for each in group order. Links point within the group; an
    // oscillator whose out[j] is null moves on without its samples.
    static void renderGroup(COscillator* group, int count, const RunInput* input, float* const* out,
                            int n);

    // The interpolated waves at table step i, fraction u.
    static float sawAt(const float* s, int32_t i, int32_t u);
    static float pulseAt(const float* s, int32_t o, float dc, int32_t i, int32_t u);
    static float triAt(const float* p, int32_t i, int32_t u);
    static float sineAt(const float* s, int32_t i, int32_t u);

    int getWave() const { return wave; }
    int getPitch() const { return pitch; }
    int getPulseWidth() const { return pulseWidth; }
    int getPhaseIndex() const { return phaseIndex; }
    int getPhaseFraction() const { return phaseFraction; }
    uint32_t getNoiseRegister() const { return noiseRegister; }

private:
    float waveValue() const;
    void renderSamples(float* out, int n);
    // setPitch where the pitch, clamped, is not the one set: the one set keeps its table reads.
    void keepOrSetPitch(int cents) {
        if (SynthTables::clampedPitch(cents) != pitch)
            setPitch(cents);
    }
    // The phase and the step as 28-bit 12.16 numbers.
    uint32_t phaseNow() const;
    uint32_t phaseStep() const;
    // True where the phase moves by one step below a period that carries into the table step at
    // most once, so that n samples on have a closed form (advancePhaseBy).
    bool stepHasClosedForm() const;
    SteadyWave steadyWave() const;
    void advancePhase();
    void advancePhaseBy(uint32_t phase, uint32_t step, int n);
    void restartFrom(const COscillator& master);
    void restartAt(int64_t masterOvershoot, int64_t masterStep);
    static void renderStretch(const SteadyWave& steady, float* out, int n, uint32_t phase,
                              uint32_t step);
    void followSteadyMaster(const COscillator& master, bool sameSample, float* out, int n);
    int samplesThroughRestart(const COscillator& master, bool sameSample, int n) const;
    // The index of group[j]'s master within the group, or -1.
    static int masterIn(const COscillator* group, int count, int j);
    // The same where group[j] can follow it in steady stretches at their current pitches: the
    // master follows nothing, nobody follows group[j], and both steps have closed forms.
    static int steadyMasterIn(const COscillator* group, int count, int j);
    struct RunScratch;
    static void renderGroupSampleBySample(COscillator* group, int count, const RunInput* input,
                                          float* const* out, int n);
    bool takeRunSteps(const RunInput& input, RunScratch& a, int n,
                      const RunScratch* samePitch) const;
    bool takePitchSteps(const RunInput& input, RunScratch& a, int n) const;
    static void copyRunSteps(const RunScratch& same, RunScratch& a, int n);
    bool stepOverRun(const RunInput& input, RunScratch& a, float* out, int n);
    uint64_t renderMovingWave(const int32_t* pitch, uint32_t phase, float* out, int n,
                              uint32_t& steps, uint32_t& last, int& moves) const;
    void advanceOverRun(RunScratch& a, int n) const;
    void followOverRun(const COscillator& master, const RunScratch& m, bool sameSample,
                       RunScratch& a, int n) const;
    void renderOverRun(const RunInput& input, const RunScratch& a, float* out, int n);
    bool widthsInOneGo(const RunInput& input, bool heard);
    void renderSteadyOverRun(const RunInput& input, float* out, int n);

    int32_t wave = kSaw;
    int32_t pulseWidth = 32768;
    int32_t pitch = 7200;
    uint32_t noiseRegister = kNoiseSeed;
    int32_t phaseIndex = 0;    // 0..4095
    int32_t phaseFraction = 0; // 0..65535
    int32_t increment = 0;
    int32_t incrementFraction = 0;
    float pulseDc = 0.0f;
    int32_t pulseOffset = 2048;
    const float* sawTable = nullptr;
    const float* parabolaTable = nullptr;
    bool sync = false;
    COscillator* link = nullptr;

    // Sync bookkeeping, written by every render: whether the phase wrapped, the 12.16 phase
    // just after the wrap and the 12.16 step that produced it.
    bool wrapped = false;
    int32_t wrapOvershoot = 0;
    int64_t wrapStep = 0;

    // How often the pitch moved in the last run of stepOverRun: a run whose pitch holds for
    // kStretchPerMove samples a move and more renders in steady groups, others lane by lane.
    static constexpr int kStretchPerMove = 8;
    int32_t recentMoves = 0;

    const SynthTables* tables = nullptr;
    const SynthFixedTables* fixed = nullptr;
};

// True when all n (at least 1) values equal the first.
bool sameThroughout(const int32_t* values, int n);
// True when a[k] == b[k] for every k below n, sixteen values a test.
bool sameValuesInLanes(const int32_t* a, const int32_t* b, int n);
// The same test: glibc's memcmp is wider, while wine's msvcrt compares eight bytes a step.
inline bool sameValues(const int32_t* a, const int32_t* b, int n) {
#if defined(_WIN32)
    return sameValuesInLanes(a, b, n);
#else
    return std::memcmp(a, b, sizeof *a * static_cast<size_t>(n)) == 0;
#endif
}

// The four interpolated waves at table step i, fraction u: linear interpolation between step i
// and the next, weighted by the fraction.
inline float COscillator::sawAt(const float* s, int32_t i, int32_t u) {
    const int32_t i1 = (i + 1) & SynthTables::kWaveMask;
    const float w = static_cast<float>(u) * kFractionWeight;
    const float wInv = 1.0f - w;
    return wInv * s[i] + w * s[i1];
}

inline float COscillator::pulseAt(const float* s, int32_t o, float dc, int32_t i, int32_t u) {
    const int32_t i1 = (i + 1) & SynthTables::kWaveMask;
    const float w = static_cast<float>(u) * kFractionWeight;
    const float wInv = 1.0f - w;
    const float d0 = s[i] - s[(i + o) & SynthTables::kWaveMask];
    const float d1 = s[i1] - s[(i1 + o) & SynthTables::kWaveMask];
    const float mixed = wInv * d0 + w * d1;
    return mixed + dc;
}

inline float COscillator::triAt(const float* p, int32_t i, int32_t u) {
    const int32_t i1 = (i + 1) & SynthTables::kWaveMask;
    const float w = static_cast<float>(u) * kFractionWeight;
    const float wInv = 1.0f - w;
    const int32_t half = SynthTables::kWaveSize / 2;
    const float e0 = p[i] - p[(i + half) & SynthTables::kWaveMask];
    const float e1 = p[i1] - p[(i1 + half) & SynthTables::kWaveMask];
    const float mixed = wInv * e0 + w * e1;
    return mixed * 0.5f;
}

inline float COscillator::sineAt(const float* s, int32_t i, int32_t u) {
    const float w = static_cast<float>(u) * kFractionWeight;
    const float wInv = 1.0f - w;
    // 16 fine steps per table step: the top four fraction bits pick the fine step, while the
    // weight stays the whole fraction.
    const int32_t j = 16 * i + (u >> 12);
    return wInv * s[j] + w * s[(j + 1) & (SynthFixedTables::kFineSize - 1)];
}

inline float COscillator::waveValue() const {
    const int32_t i = phaseIndex;
    const int32_t u = phaseFraction;
    switch (wave) {
    case kSaw:
        return sawAt(sawTable, i, u);
    case kPulse:
        return pulseAt(sawTable, pulseOffset, pulseDc, i, u);
    case kTri:
        return triAt(parabolaTable, i, u);
    case kSine:
        return sineAt(fixed->sine65536, i, u);
    case kNoise:
        return fixed->bipolarRamp[noise_register::outputByte(noiseRegister) * 256];
    default:
        return 0.0f;
    }
}

// Inline: pitch modulation sets it every sample, in loops that keep a filter in registers.
inline void COscillator::setPitch(int cents) {
    const int c = SynthTables::clampedPitch(cents);
    pitch = c;
    increment = tables->pitchIncrement[c];
    incrementFraction = tables->pitchIncrementFraction[c];
    const int n = tables->bandTableIndex[tables->pitchBandKey[c]];
    sawTable = tables->sawTables[n];
    parabolaTable = tables->parabolaTables[n];
}

// Inline: pulse-width modulation sets it every sample.
inline void COscillator::setPulseWidth(int width) {
    pulseWidth = width < 0 ? 0 : (width > 65535 ? 65535 : width);
    const int s = pulseWidth >> 4;
    pulseOffset = fixed->pulseOffsetTable[s];
    pulseDc = fixed->pulseDcTable[s];
}

inline void COscillator::advancePhase() {
    phaseFraction += incrementFraction;
    if (phaseFraction > 0xFFFF) {
        phaseIndex += 1;
        phaseFraction &= 0xFFFF;
    }
    phaseIndex += increment;
    wrapped = phaseIndex >= SynthTables::kWaveSize;
    if (wrapped) {
        noiseRegister = noise_register::clock(noiseRegister);
        phaseIndex &= SynthTables::kWaveMask;
        wrapOvershoot = (phaseIndex << kFractionBits) | phaseFraction;
        wrapStep = (static_cast<int64_t>(increment) << kFractionBits) + incrementFraction;
    }
}

inline float COscillator::render() {
    const float out = waveValue();
    if (sync && link != nullptr && link->wrapped)
        restartFrom(*link);
    else
        advancePhase();
    return out;
}
