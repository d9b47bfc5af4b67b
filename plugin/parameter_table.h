// The 64 host parameters in one table: name, label, the record field each one writes, how a
// normalised 0..1 value converts into that field and back, how the value is shown, and what
// else must follow a change. Everything here works on a bare SynthProgram.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_settings.h"
#include "plugin/synth_program.h"

enum class Conversion : uint8_t {
    kScale,        // float(x * k)
    kPlain,        // x as it is
    kSemitones,    // -50..50
    kCents,        // -100..100
    kMilliseconds, // 0..500
    kWidth,        // pulse width 0..65536
    kIndex,        // list index 0..m
    kArpIndex,     // -1 (off) .. 7
    kSwitch,       // byte 0 or 1
    kAmount,       // whole number -100..100, held in a float
    kMultiply,     // whole number 0..100, held in a float
    kCutoff,       // Hz on a grid of 1/1000 of the Nyquist frequency
    kOffset,       // -1..1
};

enum class DisplayFormat : uint8_t { kDecimal, kInteger, kWholeFloat, kList, kSwitch };

enum class ValueList : uint8_t {
    kNone,
    kFilterType,
    kFilterMode,
    kArpMode,
    kWaveform,
    kModSource,
    kModDestination,
};

// What a change must reach besides the record.
enum class SideEffect : uint8_t {
    kNone,
    kFilterType,     // the newly selected unit takes the stored mode
    kFilterMode,     // stored as the selected type takes it (0 for the types without modes)
    kCutoffTarget,   // the playing cutoff ramps to it
    kGlideSamples,   // recompute the glide time in samples
    kArpStepSamples, // recompute the arpeggiator step in samples
    kEnvelopes,      // re-send both envelopes' times
    kLfoSpeed,       // hand the LFO its new speed
    kLfoWave,        // hand the LFO its new waveform
    kLfoPulseWidth,  // hand the LFO its new pulse width
    kLfoTrigger,     // hand the LFO its new trigger switch
};

enum class FieldType : uint8_t { kFloat, kInt32, kByte };

struct ParameterInfo {
    const char* name;
    const char* label;
    uint16_t recordOffset;   // byte offset of the field in SynthProgram
    uint16_t settingsOffset; // byte offset of the same setting in EngineSettings
    Conversion conversion;
    uint8_t range; // k of kScale, m of kIndex; unused otherwise
    DisplayFormat display;
    ValueList list;
    SideEffect effect;
};

// One field value of any of the three field types.
struct FieldValue {
    float real = 0.0f;
    int32_t whole = 0; // int32 fields; 0 or 1 for switch bytes
};

extern const ParameterInfo kParameterTable[kNumParams];

// The row of a parameter index, or nullptr outside 0..63.
const ParameterInfo* findParameter(int32_t index);

FieldType fieldType(Conversion conversion);

// Conversions whose result is clamped or snapped: a value read back and set again may change.
bool limitsValue(Conversion conversion);

// List index n = floor(float((m + 1) * x + 0.5)), limited to 0..m; NaN gives 0.
int32_t toIndex(float x, int32_t m);
// On from 0.5 up; NaN counts as on.
uint8_t toSwitch(float x);
// Cutoff in Hz on the 1/1000 grid of nyquist, and its normalised reading. Both floors absorb
// float rounding far below one grid step, so every grid value k/1000 reads back as itself.
float toCutoff(float x, float nyquist);
float fromCutoff(float cutoff, float nyquist);

// A list field's value limited to its list, as the voice plays it: a record of a loaded bank
// may hold any value, and it reads and displays as the entry that sounds. Other kinds unchanged.
int32_t limitedListValue(const ParameterInfo& info, int32_t value);

// The field value a normalised x converts into.
FieldValue fieldFromNormalized(const ParameterInfo& info, float x, float nyquist);
// The normalised reading of a field value.
float normalizedFromField(const ParameterInfo& info, FieldValue value, float nyquist);

FieldValue readField(const ParameterInfo& info, const SynthProgram& record);
void writeField(const ParameterInfo& info, FieldValue value, SynthProgram& record);
// A value as setParameter stores it (a list index within its list, a switch 0 or 1) into the
// setting it plays as; a switch is a bool there.
void writeField(const ParameterInfo& info, FieldValue value, EngineSettings& settings);
FieldValue readField(const ParameterInfo& info, const EngineSettings& settings);

// The field value setParameter stores: the conversion of x, except that a field whose
// conversion does not limit keeps its exact value when x is exactly what it already reads as,
// so that setting a parameter to its own reading never nudges it by float rounding.
FieldValue fieldForSet(const ParameterInfo& info, float x, const SynthProgram& record,
                       float nyquist);
