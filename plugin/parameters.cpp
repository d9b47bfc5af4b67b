// CTavornSynth's parameters: every operation reads the one parameter table, so conversion,
// field, text and side effect of an index are stated once.
#include "engine/tavorn_synth.h"
#include "plugin/parameter_table.h"
#include "plugin/parameter_texts.h"
#include "units/clamp.h"
#include "units/lfo.h"

#include <cmath>

namespace {

int32_t limitedMode(int32_t mode) {
    return mode < 0 ? 0 : (mode > 3 ? 3 : mode);
}

} // namespace

// Any thread, the audio thread included (MIDI controllers): plain stores and at most one unit
// call or one envelope push, nothing that allocates or locks. A host's value lies in 0..1: one
// outside is limited to that range, and NaN, which names no value, changes nothing.
void CTavornSynth::setParameter(VstInt32 index, float value) {
    if (std::isnan(value))
        return;
    storeParameter(index, clampToRange(value, 0.0f, 1.0f));
}

// setParameter without the limit: the chunk load sets every parameter to its own reading, which
// keeps a loaded value exactly as it is, wherever it lies.
void CTavornSynth::storeParameter(VstInt32 index, float value) {
    if (const ParameterInfo* info = findParameter(index)) {
        SynthProgram& record = programs[currentProgram];
        const FieldValue field = fieldForSet(*info, value, record, synthRate.nyquist);
        switch (info->effect) {
        case SideEffect::kFilterMode:
            storeFilterMode(field.whole);
            break;
        case SideEffect::kCutoffTarget:
            writeField(*info, field, record);
            setCutoffTarget(field.real);
            break;
        default:
            writeField(*info, field, record);
            writeField(*info, field, live);
            silenceNonFiniteLevels(live);
            break;
        }
        switch (info->effect) {
        case SideEffect::kFilterType:
            // The newly selected unit filters in the mode the program shows.
            if (filterTypeRow(filterTypeFromIndex(live.filterType)).takesMode) {
                storeFilterMode(limitedMode(record.filterMode));
            }
            break;
        case SideEffect::kGlideSamples:
            updateGlideSamples(live.glideSpeed);
            break;
        case SideEffect::kArpStepSamples:
            updateArpStepSamples(live.arpSpeed);
            break;
        case SideEffect::kEnvelopes:
            pushEnvelopeTimes();
            break;
        // One setter each: the speed a modulation slot may be driving stays where it is.
        case SideEffect::kLfoSpeed:
            lfo->setSpeed(live.lfoSpeed);
            break;
        case SideEffect::kLfoWave:
            lfo->setWave(live.lfoWave);
            break;
        case SideEffect::kLfoPulseWidth:
            lfo->setPulseWidth(live.lfoPulseWidth);
            break;
        case SideEffect::kLfoTrigger:
            lfo->setTrigger(live.lfoTrigger != 0);
            break;
        default:
            break;
        }
    }
    if (editor != nullptr && editor->isOpen()) {
        editor->setParameter(index, value);
    }
}

float CTavornSynth::getParameter(VstInt32 index) {
    const ParameterInfo* info = findParameter(index);
    if (info == nullptr) {
        return 0.0f;
    }
    return normalizedFromField(*info, readField(*info, programs[currentProgram]),
                               synthRate.nyquist);
}

// The only place a filter unit receives a mode; the mode the unit took is what the program
// and the live settings keep (0 for the types without modes).
void CTavornSynth::storeFilterMode(VstInt32 mode) {
    const int32_t type = live.filterType;
    const FilterType selected = filterTypeFromIndex(type);
    filters.setMode(selected, filterModeFromIndex(mode));
    const int32_t stored = static_cast<int32_t>(filters.mode(selected));
    live.filterMode = stored;
    programs[currentProgram].filterMode = stored;
}

void CTavornSynth::getParameterName(VstInt32 index, char* text) {
    writeParameterName(index, text);
}

void CTavornSynth::getParameterLabel(VstInt32 index, char* label) {
    writeParameterLabel(index, label);
}

void CTavornSynth::getParameterDisplay(VstInt32 index, char* text) {
    writeParameterDisplay(index, programs[currentProgram], text);
}
