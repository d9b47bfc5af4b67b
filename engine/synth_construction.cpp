// Construction and destruction of the instrument, resume, sample-rate changes and the pushes of
// live settings into the units.
#include "engine/float_mode_guard.h"
#include "engine/tavorn_synth.h"
#include "units/envelope.h"
#include "units/lfo.h"
#include "units/oscillator.h"
#include "units/synth_tables.h"

#include <cmath>

namespace {

constexpr VstInt32 kUniqueId = vstFourCharCode('Q', 'x', 'M', 'b');
constexpr int kResumeSettleSamples = 1000; // silent samples that settle the selected filter

} // namespace

CTavornSynth::CTavornSynth(audioMasterCallback audioMaster, EditorFactory makeEditor)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    synthRate.set(kInitialSampleRate);
    tables = &SynthTables::forRate(synthRate.sampleRate);
    rampFactor = static_cast<float>(1.0 / (0.05 * synthRate.sampleRate));

    for (COscillator*& oscillator : oscillators) {
        oscillator = new COscillator();
        oscillator->setTables(tables);
    }
    // Each oscillator is linked to its predecessor in the ring, the one its hard sync follows.
    oscillators[0]->setLink(oscillators[2]);
    oscillators[1]->setLink(oscillators[0]);
    oscillators[2]->setLink(oscillators[1]);

    ampEnvelope = new CEnvelope();
    modEnvelope = new CEnvelope();
    ampEnvelope->setSampleRate(synthRate.sampleRate);
    modEnvelope->setSampleRate(synthRate.sampleRate);
    lfo = new CLfo();
    lfo->setSampleRate(synthRate.sampleRate);
    eventQueue = new MidiEventQueue();

    initPrograms();

    if (audioMaster) {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        isSynth();
        setUniqueID(kUniqueId);
    }
    if (makeEditor)
        setEditor(makeEditor(this));
}

CTavornSynth::~CTavornSynth() {
    // The editor goes first: closing it stops its window thread while the plug-in it calls is
    // still whole (a host may close the plug-in with the editor open).
    setEditor(nullptr);
    for (COscillator* oscillator : oscillators)
        delete oscillator;
    delete ampEnvelope;
    delete modEnvelope;
    delete lfo;
    delete eventQueue;
}

void CTavornSynth::resume() {
    wantEvents(1);
    CFloatModeGuard floatMode; // the settling samples run as the render loop would run them
    ampEnvelope->reset();
    modEnvelope->reset();
    filters.resetAll();
    velocityValue = 0.0f;
    ctrl1Value = 0.0f;
    velocityStep = 0.0f;
    ctrl1Step = 0.0f;
    filterUpdateCounter = kFilterUpdateInterval;
    updateFilter(live.cutoff, live.resonance, live.filterParam);
    cutoffStep = 0.0f;
    const FilterType type = filterTypeFromIndex(live.filterType);
    for (int i = 0; i < kResumeSettleSamples; ++i)
        filters.process(type, 0.0f);
}

// A new rate re-derives everything that depends on it, so the instrument sounds the same at
// every rate. The filter coefficients follow at their next update.
void CTavornSynth::setSampleRate(float newRate) {
    if (!std::isfinite(newRate) || newRate <= 0.0f)
        return;
    AudioEffectX::setSampleRate(newRate);
    // The instance runs at the rate its tables can be built for, so pitch and times agree.
    const float rate = SynthTables::usableRate(newRate);
    if (rate == synthRate.sampleRate)
        return;
    synthRate.set(rate);
    tables = &SynthTables::forRate(rate);
    for (COscillator* oscillator : oscillators)
        oscillator->setTables(tables);
    rampFactor = static_cast<float>(1.0 / (0.05 * rate));
    filters.setRate(rate);
    ampEnvelope->setSampleRate(rate);
    modEnvelope->setSampleRate(rate);
    lfo->setSampleRate(rate);
    updateArpStepSamples(live.arpSpeed);
    updateGlideSamples(live.glideSpeed);
}

void CTavornSynth::pushEnvelopeTimes() {
    ampEnvelope->setTimes(live.ampAttack, live.ampHold, live.ampDecay, live.ampSustain,
                          live.ampRelease);
    modEnvelope->setTimes(live.modAttack, live.modHold, live.modDecay, live.modSustain,
                          live.modRelease);
}

void CTavornSynth::pushLfoSettings() {
    lfo->set(live.lfoPulseWidth, live.lfoTrigger != 0, live.lfoWave, live.lfoSpeed);
}
