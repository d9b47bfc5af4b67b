// The bank of programs: the default setup, storing the live settings into a record and applying
// a record to the live settings and units.
#include "engine/tavorn_synth.h"
#include "units/lfo.h"

#include <algorithm>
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

// A record of a loaded bank may hold any value; list indices are limited on their way into the
// live settings, since the loop and the units index tables with them. The record keeps them.
void limitListIndices(LiveSettings& s) {
    s.filterType = std::clamp(s.filterType, 0, 7);
    s.filterMode = std::clamp(s.filterMode, 0, 3);
    s.arpMode = std::clamp(s.arpMode, -1, 7);
    for (OscSettings& osc : s.osc)
        osc.wave = std::clamp(osc.wave, 0, 4);
    s.lfoWave = std::clamp(s.lfoWave, 0, 4);
    for (ModSlot& slot : s.mod) {
        slot.source = std::clamp(slot.source, 0, 5);
        slot.destination = std::clamp(slot.destination, 0, 15);
    }
}

bool filterTypeTakesModes(int32_t type) {
    return type == 1 || type == 3 || type == 4 || type == 6;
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
    SynthProgram& p = programs[program];
    p.volume = live.volume;
    p.panning = live.panning;
    p.coarse = live.coarse;
    p.fine = live.fine;
    p.filterType = live.filterType;
    p.filterMode = live.filterMode;
    p.cutoff = live.cutoff;
    p.resonance = live.resonance;
    p.arpMode = live.arpMode;
    p.arpSpeed = live.arpSpeed;
    p.glideMode = live.glideMode;
    p.glideSpeed = live.glideSpeed;
    p.filterParam = live.filterParam;
    for (int j = 0; j < kNumOscillators; ++j)
        copyOscSettings(p.osc[j], live.osc[j]);
    p.ampAttack = live.ampAttack;
    p.ampHold = live.ampHold;
    p.ampDecay = live.ampDecay;
    p.ampSustain = live.ampSustain;
    p.ampRelease = live.ampRelease;
    p.modAttack = live.modAttack;
    p.modHold = live.modHold;
    p.modDecay = live.modDecay;
    p.modSustain = live.modSustain;
    p.modRelease = live.modRelease;
    p.lfoSpeed = live.lfoSpeed;
    p.lfoWave = live.lfoWave;
    p.lfoPulseWidth = live.lfoPulseWidth;
    p.lfoTrigger = live.lfoTrigger;
    for (int k = 0; k < kNumModSlots; ++k)
        p.mod[k] = live.mod[k];
}

void CTavornSynth::applyProgram(VstInt32 program) {
    if (static_cast<uint32_t>(program) >= static_cast<uint32_t>(kNumPrograms))
        return;
    currentProgram = program;
    const SynthProgram& p = programs[program];
    live.volume = p.volume;
    live.panning = p.panning;
    live.coarse = p.coarse;
    live.fine = p.fine;
    live.filterType = p.filterType;
    live.filterMode = p.filterMode;
    live.cutoff = p.cutoff;
    live.resonance = p.resonance;
    live.arpMode = p.arpMode;
    live.arpSpeed = p.arpSpeed;
    updateArpStepSamples(live.arpSpeed);
    live.glideMode = p.glideMode;
    live.glideSpeed = p.glideSpeed;
    updateGlideSamples(live.glideSpeed);
    live.filterParam = p.filterParam;
    for (int j = 0; j < kNumOscillators; ++j)
        copyOscSettings(live.osc[j], p.osc[j]);
    live.ampAttack = p.ampAttack;
    live.ampHold = p.ampHold;
    live.ampDecay = p.ampDecay;
    live.ampSustain = p.ampSustain;
    live.ampRelease = p.ampRelease;
    live.modAttack = p.modAttack;
    live.modHold = p.modHold;
    live.modDecay = p.modDecay;
    live.modSustain = p.modSustain;
    live.modRelease = p.modRelease;
    live.lfoSpeed = p.lfoSpeed;
    live.lfoWave = p.lfoWave;
    live.lfoPulseWidth = p.lfoPulseWidth;
    live.lfoTrigger = p.lfoTrigger;
    for (int k = 0; k < kNumModSlots; ++k)
        live.mod[k] = p.mod[k];
    limitListIndices(live);

    pushLfoSettings();
    pushEnvelopeTimes();
    // The selected filter plays in the program's mode, not the one last set by hand.
    if (filterTypeTakesModes(live.filterType))
        setFilterUnitMode(live.filterType, live.filterMode);

    if (editor && editor->isOpen())
        for (VstInt32 index = 0; index < kNumParams; ++index)
            editor->setParameter(index, getParameter(index));
}
