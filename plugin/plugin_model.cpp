#include "plugin/plugin_model.h"

#include "plugin/controller_map.h"
#include "plugin/padded_text.h"
#include "plugin/parameter_table.h"
#include "plugin/parameter_texts.h"
#include "plugin/record_settings.h"
#include "units/clamp.h"
#include "units/filter_bank.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kFilterTypeParameter = 4;

bool isProgramNumber(int32_t program) {
    return static_cast<uint32_t>(program) < static_cast<uint32_t>(kNumPrograms);
}

// The filter type a record plays: its type number limited to the list.
FilterType playedFilterType(const SynthProgram& record) {
    return filterTypeFromIndex(
        limitedListValue(kParameterTable[kFilterTypeParameter], record.filterType));
}

// The mode a record stores: what the played type takes, 0 for the types without modes.
int32_t storedFilterMode(const SynthProgram& record, int32_t mode) {
    if (!filterTypeRow(playedFilterType(record)).takesMode)
        return 0;
    return static_cast<int32_t>(filterModeFromIndex(mode));
}

SettingsChange changeFor(SideEffect effect) {
    switch (effect) {
    case SideEffect::kNone:
        break;
    case SideEffect::kFilterType:
    case SideEffect::kFilterMode:
        return SettingsChange::kFilterMode;
    case SideEffect::kCutoffTarget:
        return SettingsChange::kCutoff;
    case SideEffect::kGlideSamples:
        return SettingsChange::kGlideTime;
    case SideEffect::kArpStepSamples:
        return SettingsChange::kArpStepLength;
    case SideEffect::kEnvelopes:
        return SettingsChange::kEnvelopeTimes;
    case SideEffect::kLfoSpeed:
        return SettingsChange::kLfoSpeed;
    case SideEffect::kLfoWave:
        return SettingsChange::kLfoWave;
    case SideEffect::kLfoPulseWidth:
        return SettingsChange::kLfoPulseWidth;
    case SideEffect::kLfoTrigger:
        return SettingsChange::kLfoTrigger;
    }
    return SettingsChange::kValues;
}

} // namespace

CPluginModel::CPluginModel() {
    synthEngine.setListener(this);
    for (int32_t n = 0; n < kNumPrograms; ++n)
        setDefaultProgram(programs[n], n + 1);
    applyProgram(0);
    synthEngine.takeSettings(); // nothing renders yet: the engine starts with program 0
}

void CPluginModel::publish(SettingsChange change, float cutoff) {
    CSettingsExchange& exchange = synthEngine.exchange();
    toEngineSettings(programs[currentProgram], exchange.incoming());
    exchange.announce(change, cutoff);
}

// Any thread, the audio thread included (MIDI controllers): plain stores into the record and
// the engine's incoming settings, then one announcement; nothing allocates or locks. A host's
// value lies in 0..1: one outside is limited to that range, and NaN, which names no value,
// changes nothing.
void CPluginModel::setParameter(int32_t index, float value) {
    if (std::isnan(value))
        return;
    storeParameter(index, clampToRange(value, 0.0f, 1.0f));
}

// setParameter without the limit: the chunk load sets every parameter to its own reading, which
// keeps a loaded value exactly as it is, wherever it lies.
void CPluginModel::storeParameter(int32_t index, float value) {
    if (const ParameterInfo* info = findParameter(index))
        storeField(*info,
                   fieldForSet(*info, value, programs[currentProgram], synthEngine.rate().nyquist));
    if (listener != nullptr)
        listener->parameterChanged(index, value);
}

void CPluginModel::setParameterField(int32_t index, FieldValue field) {
    const ParameterInfo* info = findParameter(index);
    if (info == nullptr)
        return;
    storeField(*info, field);
    if (listener != nullptr)
        listener->parameterChanged(index, getParameter(index));
}

void CPluginModel::storeField(const ParameterInfo& info, FieldValue field) {
    SynthProgram& record = programs[currentProgram];
    EngineSettings& settings = synthEngine.exchange().incoming();
    if (info.effect == SideEffect::kFilterMode) {
        field.whole = storedFilterMode(record, field.whole);
        record.filterMode = field.whole;
    } else {
        writeField(info, field, record);
    }
    writeField(info, field, settings);
    silenceNonFiniteLevels(settings);
    // The newly selected unit filters in the mode the program shows.
    if (info.effect == SideEffect::kFilterType &&
        filterTypeRow(playedFilterType(record)).takesMode) {
        record.filterMode = storedFilterMode(record, record.filterMode);
        settings.filterMode = record.filterMode;
    }
    synthEngine.exchange().announce(changeFor(info.effect), field.real);
}

float CPluginModel::getParameter(int32_t index) const {
    const ParameterInfo* info = findParameter(index);
    if (info == nullptr)
        return 0.0f;
    return normalizedFromField(*info, readField(*info, programs[currentProgram]),
                               synthEngine.rate().nyquist);
}

void CPluginModel::getParameterName(int32_t index, char* text) const {
    writeParameterName(index, text);
}

void CPluginModel::getParameterLabel(int32_t index, char* text) const {
    writeParameterLabel(index, text);
}

void CPluginModel::getParameterDisplay(int32_t index, char* text) const {
    writeParameterDisplay(index, programs[currentProgram], text);
}

void CPluginModel::setProgram(int32_t program) {
    applyProgram(program);
}

void CPluginModel::applyProgram(int32_t program) {
    if (!isProgramNumber(program))
        return;
    currentProgram = program;
    publish(SettingsChange::kProgram, programs[program].cutoff);
    if (listener != nullptr)
        listener->programLoaded();
}

void CPluginModel::setProgramName(const char* name) {
    if (name != nullptr)
        copyPaddedText(programs[currentProgram].name, name, kProgramNameChars);
}

void CPluginModel::getProgramName(char* name) const {
    copyPaddedText(name, programs[currentProgram].name, kProgramNameChars);
}

bool CPluginModel::getProgramNameIndexed(int32_t program, char* text) const {
    if (!isProgramNumber(program))
        return false;
    copyPaddedText(text, programs[program].name, kProgramNameChars);
    return true;
}

int32_t CPluginModel::getChunk(void** data, bool isPreset) {
    if (isPreset) {
        *data = &programs[currentProgram];
        return kProgramBytes;
    }
    *data = programs;
    return kBankBytes;
}

// Takes a chunk of exactly the size of its kind, then applies the current program and sets
// every parameter to its own reading, which brings the current record's list indices, switch
// bytes, filter mode and cutoff into range. Other records of a bank stay as loaded; their
// values are limited when they are applied.
int32_t CPluginModel::setChunk(const void* data, int32_t byteSize, bool isPreset) {
    const int32_t expected = isPreset ? kProgramBytes : kBankBytes;
    if (data == nullptr || byteSize != expected)
        return 0;
    // The host may hand back the very memory getChunk gave it, so the copy may overlap.
    void* target = isPreset ? static_cast<void*>(&programs[currentProgram]) : programs;
    std::memmove(target, data, static_cast<size_t>(byteSize));
    applyProgram(currentProgram);
    for (int32_t index = 0; index < kNumParams; ++index)
        storeParameter(index, getParameter(index));
    return byteSize;
}

void CPluginModel::controllerMoved(int32_t controller, int32_t value) {
    const ControllerMapping* mapping = findControllerMapping(controller);
    if (mapping == nullptr)
        return;
    const float parameterValue = controllerParameterValue(*mapping, value);
    setParameter(mapping->parameter, parameterValue);
    if (listener != nullptr)
        listener->parameterAutomated(mapping->parameter, parameterValue);
}

void CPluginModel::programChangeRequested(int32_t program) {
    applyProgram(program);
}
