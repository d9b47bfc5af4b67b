/*
 * Looks up a parameter's row and writes its name, label or current value as fixed-width host text.
 * The display is made from the stored field, not from the normalised value, so it shows real
 * units; the row's display format picks the number or name formatting. List names are indexed by
 * the stored value, so their order is part of the record format.
 */
#include "plugin/parameter_texts.h"

#include "plugin/number_text.h"
#include "plugin/padded_text.h"
#include "units/filter_bank.h"
#include "units/float_convert.h"

namespace {

constexpr const char* kUnknown = "Unknown";

// The entry counts of these name arrays must match the m of their table rows: four names here for
// m 3.
constexpr const char* kFilterModeNames[] = {"Low", "Band", "High", "Notch"};
// Starts at arpMode -1.
constexpr const char* kArpModeNames[] = {"Off",    "Minor", "Major", "MinOct", "MajOct",
                                         "Octave", "Oct2",  "Quint", "Quint2"};
constexpr const char* kWaveformNames[] = {"Saw", "Pulse", "Tri", "Sine", "Noise"};
constexpr const char* kModSourceNames[] = {"None", "Vel.", "Ctrl 1", "MEnv", "LFO", "ME1xL1"};
constexpr const char* kModDestinationNames[] = {
    "Volume", "Pan.",   "Cutoff", "Q",    "Pitch", "Vol 1", "Vol 2",  "Vol 3",
    "Pitch1", "Pitch2", "Pitch3", "PW 1", "PW 2",  "PW 3",  "L1Spd.", "F.Param."};

// N comes from the array itself, so the bound follows when a name is added.
template <int N> const char* pick(const char* const (&names)[N], int64_t position) {
    return position >= 0 && position < N ? names[position] : "";
}

} // namespace

const char* valueName(ValueList list, int32_t value) {
    switch (list) {
    case ValueList::kFilterType:
        return value >= 0 && value < kNumFilterTypes ? kFilterTypeRows[value].name : "";
    case ValueList::kFilterMode:
        return pick(kFilterModeNames, value);
    case ValueList::kArpMode:
        // Widened before adding 1, as a value of 2147483647 would overflow in 32 bits. Off, stored
        // as -1, lands on position 0.
        return pick(kArpModeNames, int64_t{value} + 1);
    case ValueList::kWaveform:
        return pick(kWaveformNames, value);
    case ValueList::kModSource:
        return pick(kModSourceNames, value);
    case ValueList::kModDestination:
        return pick(kModDestinationNames, value);
    case ValueList::kNone:
        break;
    }
    return "";
}

void writeParameterName(int32_t index, char* text) {
    const ParameterInfo* info = findParameter(index);
    copyPaddedText(text, info ? info->name : kUnknown, kParamTextChars);
}

void writeParameterLabel(int32_t index, char* text) {
    const ParameterInfo* info = findParameter(index);
    copyPaddedText(text, info ? info->label : "", kParamTextChars);
}

void writeParameterDisplay(int32_t index, const SynthProgram& record, char* text) {
    const ParameterInfo* info = findParameter(index);
    if (info == nullptr) {
        copyPaddedText(text, kUnknown, kParamTextChars);
        return;
    }
    const FieldValue value = readField(*info, record);
    switch (info->display) {
    case DisplayFormat::kDecimal:
        // Cut to eight characters, not rounded to fit: 11025 Hz shows as 11025.00.
        formatDecimal(value.real, text);
        break;
    case DisplayFormat::kInteger:
        formatInteger(value.whole, text);
        break;
    case DisplayFormat::kWholeFloat:
        formatInteger(truncToInt32(value.real), text);
        break;
    case DisplayFormat::kList:
        // Limited first, so a stored waveform of 9 shows Noise, matching its normalised reading,
        // instead of an empty text.
        copyPaddedText(text, valueName(info->list, limitedListValue(*info, value.whole)),
                       kParamTextChars);
        break;
    case DisplayFormat::kSwitch:
        copyPaddedText(text, value.whole != 0 ? "On" : "Off", kParamTextChars);
        break;
    }
}
