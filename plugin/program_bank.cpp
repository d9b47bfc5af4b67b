// The bank of programs: the default setup, storing the live settings into a record and applying
// a record to the live settings and units.
#include "engine/tavorn_synth.h"
#include "plugin/parameter_table.h"

#include <cstdio>
#include <cstring>

namespace {

void setDefaultSettings(LiveSettings& s) {
    s = {};
    s.volume = 1.0f;
    s.panning = 0.5f;
    s.coarse = 0;
    s.fine = 0;
    s.filterType = 0;
    s.filterMode = 0;
    s.cutoff = 22050.0f; // the Nyquist frequency of 44100 Hz, whatever the rate later
    s.resonance = 0.0f;
    s.arpMode = -1;
    s.arpSpeed = 20;
    s.glideMode = 0;
    s.glideSpeed = 0.1f;
    constexpr int32_t kOscCoarse[3] = {0, 12, -12};
    for (int j = 0; j < 3; ++j) {
        OscSettings& osc = s.osc[j];
        osc = {};
        osc.volume = 1.0f;
        osc.coarse = kOscCoarse[j];
        osc.fine = 0;
        osc.wave = 0;
        osc.pulseWidth = 32768;
        osc.ring = 0;
        osc.sync = 0;
    }
    s.ampAttack = 0.01f;
    s.modAttack = 0.0f;
    s.ampHold = 0.02f;
    s.modHold = 0.0f;
    s.ampDecay = 0.23f;
    s.modDecay = 0.0f;
    s.ampSustain = 0.75f;
    s.modSustain = 0.0f;
    s.ampRelease = 0.5f;
    s.modRelease = 0.0f;
    s.lfoSpeed = 0.05f;
    s.lfoWave = 3;
    s.lfoPulseWidth = 32768;
    s.lfoTrigger = 0;
    for (ModSlot& slot : s.mod)
        slot = {0, 0, 0.0f, 1.0f};
    s.filterParam = 0.0f;
}

void copyOscSettings(OscSettings& to, const OscSettings& from) {
    to.coarse = from.coarse;
    to.fine = from.fine;
    to.wave = from.wave;
    to.pulseWidth = from.pulseWidth;
    to.volume = from.volume;
    to.sync = from.sync;
    to.ring = from.ring;
}

// Copies every sound setting between a record and the live settings, which share their field
// names; a record's name, padding and reserved bytes stay as they are.
template <typename To, typename From> void copySoundSettings(To& to, const From& from) {
    to.volume = from.volume;
    to.panning = from.panning;
    to.coarse = from.coarse;
    to.fine = from.fine;
    to.filterType = from.filterType;
    to.filterMode = from.filterMode;
    to.cutoff = from.cutoff;
    to.resonance = from.resonance;
    to.arpMode = from.arpMode;
    to.arpSpeed = from.arpSpeed;
    to.glideMode = from.glideMode;
    to.glideSpeed = from.glideSpeed;
    to.filterParam = from.filterParam;
    for (int j = 0; j < CTavornSynth::kNumOscillators; ++j)
        copyOscSettings(to.osc[j], from.osc[j]);
    to.ampAttack = from.ampAttack;
    to.ampHold = from.ampHold;
    to.ampDecay = from.ampDecay;
    to.ampSustain = from.ampSustain;
    to.ampRelease = from.ampRelease;
    to.modAttack = from.modAttack;
    to.modHold = from.modHold;
    to.modDecay = from.modDecay;
    to.modSustain = from.modSustain;
    to.modRelease = from.modRelease;
    to.lfoSpeed = from.lfoSpeed;
    to.lfoWave = from.lfoWave;
    to.lfoPulseWidth = from.lfoPulseWidth;
    to.lfoTrigger = from.lfoTrigger;
    for (int k = 0; k < CTavornSynth::kNumModSlots; ++k)
        to.mod[k] = from.mod[k];
}

// A record of a loaded bank may hold any value; list indices are limited to the lists of the
// parameter table on their way into the live settings, since the loop and the units index tables
// with them. The record keeps them.
void limitListIndices(LiveSettings& s) {
    for (const ParameterInfo& info : kParameterTable) {
        FieldValue value = readField(info, s);
        const int32_t limited = limitedListValue(info, value.whole);
        if (limited != value.whole) {
            value.whole = limited;
            writeField(info, value, s);
        }
    }
}

} // namespace

void CTavornSynth::initPrograms() {
    currentProgram = 0;
    setDefaultSettings(live);
    for (VstInt32 n = 0; n < kNumPrograms; ++n) {
        SynthProgram& program = programs[n];
        std::memset(program.name, 0, sizeof(program.name));
        std::snprintf(program.name, sizeof(program.name), "TavornMicro #%u",
                      static_cast<unsigned>(n + 1));
        storeProgram(n);
    }
    applyProgram(0);
    currentNote = -1;
}

void CTavornSynth::storeProgram(VstInt32 program) {
    if (program < 0 || program >= kNumPrograms)
        return;
    copySoundSettings(programs[program], live);
}

void CTavornSynth::applyProgram(VstInt32 program) {
    if (static_cast<uint32_t>(program) >= static_cast<uint32_t>(kNumPrograms))
        return;
    currentProgram = program;
    copySoundSettings(live, programs[program]);
    // The live cutoff is the program's at once: a ramp still running from an earlier "Cutoff"
    // change would otherwise carry it on to that change's target.
    cutoffStep = 0.0f;
    updateArpStepSamples(live.arpSpeed);
    updateGlideSamples(live.glideSpeed);
    limitListIndices(live);
    silenceNonFiniteLevels(live);

    pushLfoSettings();
    pushEnvelopeTimes();
    // The selected filter plays in the program's mode, not the one last set by hand.
    filters.setMode(filterTypeFromIndex(live.filterType), filterModeFromIndex(live.filterMode));

    if (editor && editor->isOpen())
        for (VstInt32 index = 0; index < kNumParams; ++index)
            editor->setParameter(index, getParameter(index));
}
