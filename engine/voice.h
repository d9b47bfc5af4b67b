// The one monophonic voice: three oscillators, two envelopes, the LFO and the filter bank, with
// the glide, the arpeggiator, the ramps and the modulation matrix that drive them. It renders
// runs of samples from the settings it is handed; a run of one sample is the per-sample case.
#pragma once

#include "engine/arpeggiator.h"
#include "engine/engine_settings.h"
#include "engine/filter_clock.h"
#include "engine/glide.h"
#include "engine/ramp.h"
#include "units/envelope.h"
#include "units/filter_bank.h"
#include "units/lfo.h"
#include "units/oscillator.h"
#include "units/synth_rate.h"
#include "units/synth_tables.h"

#include <cstdint>

class CModulationMatrix;
struct ModWorkingValues;
template <int kMaxRun> struct ModRunValues;

class CVoice {
public:
    static constexpr int kNumOscillators = EngineSettings::kNumOscillators;
    // Longest run of samples rendered unit by unit: one filter update period, so that the runs of
    // a steady voice fall between updates.
    static constexpr int kLongestRun = CFilterClock::kInterval + 1;
    static_assert(kLongestRun <= COscillator::kMaxRun);
    // A steady run takes the filter's coefficient updates as it reaches them, so it goes on past
    // them, up to this length.
    static constexpr int kLongestSteadyRun = 512;

    // The coefficient updates a steady run reaches after its first sample, in order: the sample
    // each falls on and the cutoff, resonance and filter parameter it takes (slots that act only
    // on the coefficients move them from one update to the next).
    struct FilterUpdates {
        static constexpr int kMax = (kLongestSteadyRun - 1) / (CFilterClock::kInterval + 1) + 1;
        int count = 0;
        int at[kMax] = {};
        float cutoff[kMax] = {};
        float resonance[kMax] = {};
        float parameter[kMax] = {};

        // The sample of update i, or past any run when there is none.
        int sampleOf(int i) const { return i < count ? at[i] : kLongestSteadyRun; }
        // The updates on samples from .. to - 1, counted from from.
        FilterUpdates within(int from, int to) const {
            FilterUpdates part;
            for (int i = 0; i < count; ++i) {
                if (at[i] < from || at[i] >= to)
                    continue;
                part.at[part.count] = at[i] - from;
                part.cutoff[part.count] = cutoff[i];
                part.resonance[part.count] = resonance[i];
                part.parameter[part.count] = parameter[i];
                ++part.count;
            }
            return part;
        }
    };

    // rate outlives the voice; the voice reads it whenever the rate changes. The oscillators
    // wait for their rate's tables: takeTables or rateChanged comes before the first render.
    explicit CVoice(const SynthRate* rate);
    CVoice(const CVoice&) = delete; // the oscillators point at each other
    CVoice& operator=(const CVoice&) = delete;

    // --- Notes and controllers (audio thread) ---
    void noteOn(int32_t note, int32_t velocity, const EngineSettings& s);
    void noteOff(int32_t note); // releases the note when it is the one that sounds
    void silence();             // all notes off: silent at once, without a release
    void moveController1(int32_t value);
    void finishGlide();
    bool sounding() const { return currentNote != -1; }

    // --- Settings taking effect (audio thread, or any thread while processing is off) ---
    // A program: the cutoff at once, and every unit setting from s.
    void takeProgram(const EngineSettings& s, float cutoff);
    void takeFilterMode(const EngineSettings& s);
    void rampCutoffTo(float cutoff);
    void takeGlideTime(const EngineSettings& s);
    void takeArpStepLength(const EngineSettings& s);
    void takeEnvelopeTimes(const EngineSettings& s);
    void takeLfoSpeed(const EngineSettings& s) { lfo.setSpeed(s.lfoSpeed); }
    void takeLfoWave(const EngineSettings& s) { lfo.setWave(s.lfoWave); }
    void takeLfoPulseWidth(const EngineSettings& s) { lfo.setPulseWidth(s.lfoPulseWidth); }
    void takeLfoTrigger(const EngineSettings& s) { lfo.setTrigger(s.lfoTrigger); }

    // --- Processing switched off (user-interface thread) ---
    // Clears envelopes, filters and the velocity and controller ramps, completes the cutoff
    // ramp and settles the selected filter with silence.
    void resume(const EngineSettings& s);
    // Re-derives everything that depends on the rate, which the voice's rate already holds.
    // tables (for the voice's rate) must outlive the voice or its next rateChanged.
    void rateChanged(const SynthTables& tables, const EngineSettings& s);
    void takeTables(const SynthTables& tables);

    // n samples from s into left and right, replacing or added to them, in runs of at most
    // longestRun (1..kLongestRun). A run ends where an element changes: the next filter update
    // and the end of an arpeggio step. While modulation or glide change something every sample,
    // the run takes each sample's steps in turn; slots whose sources hold (ramps at rest, a
    // sustaining modulation envelope) count as settings, and hard sync at held pitches splits a
    // steady run at its restarts. At longestRun kLongestRun, a steady voice (or one whose slots
    // act only on the filter coefficients), and a changing one whose slots move only pitches and
    // pulse widths without glide under a chain-bound filter, runs past the updates, up to
    // kLongestSteadyRun.
    void render(const EngineSettings& s, float* left, float* right, int n, bool replacing,
                int longestRun);

    // --- Read-only views for tests and tools ---
    const CFilterBank& filterBank() const { return filters; }
    const CEnvelope& ampEnvelopeUnit() const { return ampEnvelope; }
    const CEnvelope& modEnvelopeUnit() const { return modEnvelope; }
    const CLfo& lfoUnit() const { return lfo; }
    const COscillator& oscillatorUnit(int j) const { return oscillators[j]; }
    const CGlide& glideState() const { return glide; }
    const CArpeggiator& arpeggiatorState() const { return arpeggiator; }
    const CFilterClock& filterClock() const { return filterUpdates; }
    const CRamp& cutoffState() const { return cutoffRamp; }
    const CRamp& velocityState() const { return velocityRamp; }
    const CRamp& controller1State() const { return ctrl1Ramp; }
    int32_t note() const { return currentNote; }
    float rampPerSample() const { return rampFactor; }

private:
    // One run of up to n samples; returns its length.
    int renderNextRun(const EngineSettings& s, float* left, float* right, int n, bool replacing,
                      int longestRun);
    void renderSilence(float* left, float* right, int n, bool replacing);
    // What a run does besides the steps every run takes.
    struct RunPlan {
        bool coefficientsDue;   // the filter takes new coefficients on the first sample
        bool modulated;         // a modulation slot is active
        bool steadyOscillators; // neither slots, glide nor sync move an oscillator in the run
        bool levelsSteady;      // no slot moves a level
        bool arpeggiates;
    };
    template <int kLength, int kCapacity = kLongestRun>
    void renderRun(const EngineSettings& s, ModWorkingValues& w, RunPlan plan, float* left,
                   float* right, int n, bool replacing);
    // A run in which modulation, glide or hard sync change something every sample, with the
    // selected filter unit (a local copy) carried through it.
    bool renderInOnePass(const EngineSettings& s, const ModWorkingValues& w, FilterType type,
                         const float* envelope, bool envelopeHeld, const FilterUpdates& updates,
                         float* left, float* right, int run, bool replacing);
    // The cutoff ramp and the filter clock over the rest of a run, and the updates they reach.
    void advanceFilterTiming(int run, FilterUpdates& updates);
    // True when a changing run may go on past the filter updates: its slots move only pitches
    // and pulse widths, nothing glides, and the filter's one loop takes the held stretches.
    bool changingRunPassesUpdates(const EngineSettings& s, const CModulationMatrix& matrix,
                                  RunPlan plan) const;
    template <typename Filter>
    void renderChangingRun(const EngineSettings& s, ModWorkingValues& w, RunPlan plan,
                           Filter& filter, float* left, float* right, int run, bool replacing);
    void startWorkingValues(const EngineSettings& s, ModWorkingValues& w) const;
    // True when the slots' pitch and pulse-width steps fit the run's 32-bit arrays.
    bool stepsFitRunArrays(const CModulationMatrix& matrix) const;
    // Eight samples more than the longest run: the arrays lie 2 KiB and 32 bytes apart, never a
    // multiple of 4 KiB, at which a load from one waits on the stores to another.
    using RunValues = ModRunValues<kLongestSteadyRun + 8>;
    // The working values of every sample of a run before modulation but for the levels; cutoff
    // the first's.
    void startRunValues(const EngineSettings& s, RunValues& r, int run, float cutoff) const;
    // The levels of samples from .. to before modulation: the settings'.
    void fillRunLevels(const EngineSettings& s, RunValues& r, int from, int to) const;
    // The sources of every sample of a run and the slots over them, into r.
    void modulateRun(const EngineSettings& s, RunValues& r, int run);
    template <typename Filter>
    bool renderHeldStretches(const EngineSettings& s, RunValues& r, bool levelsMove,
                             const int32_t* glided, int64_t tuning, Filter& filter, float* envelope,
                             bool envelopeHeld, const FilterUpdates& updates, float* left,
                             float* right, int run, bool replacing);
    // Samples from .. from + n - 1 of the run (n at most kLongestRun); glided, unless null, is
    // glide's pitch of each of them.
    void renderChangingOscillators(const EngineSettings& s, const RunValues& r,
                                   const int32_t* glided, int64_t tuning,
                                   float (&out)[kNumOscillators][kLongestRun], int from, int n);
    void glideAndPitches(const EngineSettings& s, ModWorkingValues& w);
    void modulate(const EngineSettings& s, ModWorkingValues& w);
    void updateFilter(FilterType type, float cutoff, float resonance, float filterParam);
    void setOscillatorPitch(int j, int64_t cents);
    bool syncs() const;
    bool playsNoise() const;
    uint32_t heldSources() const; // as bits of modulationBit(source)
    void skipSources(int n);

    const SynthRate* rate;
    float rampFactor = 1.0f / 2205.0f; // fraction of a 50 ms ramp covered per sample
    COscillator oscillators[kNumOscillators];
    CEnvelope ampEnvelope;
    CEnvelope modEnvelope;
    CLfo lfo;
    CFilterBank filters;
    CFilterClock filterUpdates;
    CGlide glide;
    CArpeggiator arpeggiator;
    CRamp cutoffRamp;
    CRamp velocityRamp;
    CRamp ctrl1Ramp;
    int32_t currentNote = -1; // key that sounds, -1 = none
    int32_t pulseWidthBase[kNumOscillators] = {};
};
