/*
 * Turns the host's normalised values into typed field values and back, driven by one constant row
 * per parameter. A set goes through fieldForSet, which yields the value to store, and then
 * writeField, which copies it to the row's byte offset; a reading goes the other way, through
 * readField and normalizedFromField. The row's conversion decides both the arithmetic and the type
 * of the bytes, so the two directions and fieldType must be changed together. Nothing here keeps
 * state: the cutoff conversions depend on the Nyquist frequency the caller passes in, and side
 * effects are only named in the row, not carried out.
 */
#include "plugin/parameter_table.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "units/float_convert.h"

namespace {

// The field's offsets in the record and in the engine settings, where it has another name.
#define FIELDS(recordMember, settingsMember)                                                       \
    static_cast<uint16_t>(offsetof(SynthProgram, recordMember)),                                   \
        static_cast<uint16_t>(offsetof(EngineSettings, settingsMember))
// For a setting with the same member name in both structs. The casts to 16 bits drop higher bits
// without an error, so both structs must keep their fields below offset 65536.
#define FIELD(member) FIELDS(member, member)

// k matters to kScale alone, as the upper end of the field: 10 makes an envelope time run from 0
// to 10 seconds. Rows with another conversion leave it 0 or pass 0 to reach the effect argument.
constexpr ParameterInfo decimal(const char* name, const char* label, uint16_t recordOffset,
                                uint16_t settingsOffset, Conversion conversion, uint8_t k = 0,
                                SideEffect effect = SideEffect::kNone) {
    return {name,
            label,
            recordOffset,
            settingsOffset,
            conversion,
            k,
            DisplayFormat::kDecimal,
            ValueList::kNone,
            effect};
}

// The range is fixed at 0, so kScale and kIndex don't belong here: kScale would divide by zero
// when read back.
constexpr ParameterInfo integer(const char* name, const char* label, uint16_t recordOffset,
                                uint16_t settingsOffset, Conversion conversion,
                                SideEffect effect = SideEffect::kNone) {
    return {name,
            label,
            recordOffset,
            settingsOffset,
            conversion,
            0,
            DisplayFormat::kInteger,
            ValueList::kNone,
            effect};
}

// m is the highest index, not the number of entries: the five waveforms take 4. The arpeggiator
// mode is written out as a full row below because its list starts at -1 and needs kArpIndex.
constexpr ParameterInfo choice(const char* name, const char* label, uint16_t recordOffset,
                               uint16_t settingsOffset, uint8_t m, ValueList list,
                               SideEffect effect = SideEffect::kNone) {
    return {name, label, recordOffset, settingsOffset, Conversion::kIndex, m, DisplayFormat::kList,
            list, effect};
}

constexpr ParameterInfo toggle(const char* name, uint16_t recordOffset, uint16_t settingsOffset,
                               SideEffect effect = SideEffect::kNone) {
    return {name,
            "",
            recordOffset,
            settingsOffset,
            Conversion::kSwitch,
            0,
            DisplayFormat::kSwitch,
            ValueList::kNone,
            effect};
}

// For whole numbers the engine settings hold as floats: stored through the float path, shown
// without decimals.
constexpr ParameterInfo wholeFloat(const char* name, uint16_t recordOffset, uint16_t settingsOffset,
                                   Conversion conversion) {
    return {name,
            "",
            recordOffset,
            settingsOffset,
            conversion,
            0,
            DisplayFormat::kWholeFloat,
            ValueList::kNone,
            SideEffect::kNone};
}

constexpr SideEffect kEnv = SideEffect::kEnvelopes;
constexpr Conversion kScale = Conversion::kScale;
constexpr Conversion kPlain = Conversion::kPlain;

// Tolerance of the cutoff grid's floors, in grid steps: float rounding of a grid value stays
// below 1e-4 steps at any rate, so 1e-3 keeps every grid value on its step while a cutoff
// between two steps still reads as the step at or below it.
constexpr float kCutoffStepTolerance = 0.001f;

} // namespace

// A row's position is its parameter index, and kControllerMap holds such indices as plain numbers
// (9 for G.Speed, 49 for M1 Amnt.), so a row inserted or moved shifts what the controllers act on.
// Too few rows would still compile and leave null names at the end. The sync rows write the next
// oscillator's field: Sync 1 goes to osc[1], Sync 2 to osc[2], and Sync 3 wraps round to osc[0].
const ParameterInfo kParameterTable[kNumParams] = {
    decimal("Volume", "", FIELD(volume), kScale, 5),
    decimal("Panning", "", FIELD(panning), kPlain),
    integer("Coarse", "Notes", FIELD(coarse), Conversion::kSemitones),
    integer("Fine", "Cents", FIELD(fine), Conversion::kCents),
    choice("F.Type", "", FIELD(filterType), 7, ValueList::kFilterType, SideEffect::kFilterType),
    choice("F.Mode", "", FIELD(filterMode), 3, ValueList::kFilterMode, SideEffect::kFilterMode),
    decimal("Cutoff", "Hz", FIELD(cutoff), Conversion::kCutoff, 0, SideEffect::kCutoffTarget),
    decimal("Q", "", FIELD(resonance), kPlain),
    toggle("G.Mode", FIELD(glideMode)),
    decimal("G.Speed", "sec", FIELD(glideSpeed), kScale, 5, SideEffect::kGlideSamples),
    {"A.Mode", "", FIELD(arpMode), Conversion::kArpIndex, 8, DisplayFormat::kList,
     ValueList::kArpMode, SideEffect::kNone},
    integer("A.Speed", "ms", FIELD(arpSpeed), Conversion::kMilliseconds,
            SideEffect::kArpStepSamples),

    integer("Coarse 1", "Notes", FIELD(osc[0].coarse), Conversion::kSemitones),
    integer("Fine 1", "Cents", FIELD(osc[0].fine), Conversion::kCents),
    choice("Wave 1", "Shape", FIELD(osc[0].wave), 4, ValueList::kWaveform),
    integer("Pw 1", "%", FIELD(osc[0].pulseWidth), Conversion::kWidth),
    decimal("Volume 1", "", FIELD(osc[0].volume), kScale, 5),
    toggle("Ring 1", FIELDS(osc[0].ring, ring[0])),
    toggle("Sync 1", FIELDS(osc[1].sync, sync[1])),

    integer("Coarse 2", "Notes", FIELD(osc[1].coarse), Conversion::kSemitones),
    integer("Fine 2", "Cents", FIELD(osc[1].fine), Conversion::kCents),
    choice("Wave 2", "Shape", FIELD(osc[1].wave), 4, ValueList::kWaveform),
    integer("Pw 2", "%", FIELD(osc[1].pulseWidth), Conversion::kWidth),
    decimal("Volume 2", "", FIELD(osc[1].volume), kScale, 5),
    toggle("Ring 2", FIELDS(osc[1].ring, ring[1])),
    toggle("Sync 2", FIELDS(osc[2].sync, sync[2])),

    integer("Coarse 3", "Notes", FIELD(osc[2].coarse), Conversion::kSemitones),
    integer("Fine 3", "Cents", FIELD(osc[2].fine), Conversion::kCents),
    choice("Wave 3", "Shape", FIELD(osc[2].wave), 4, ValueList::kWaveform),
    integer("Pw 3", "%", FIELD(osc[2].pulseWidth), Conversion::kWidth),
    decimal("Volume 3", "", FIELD(osc[2].volume), kScale, 5),
    toggle("Ring 3", FIELDS(osc[2].ring, ring[2])),
    toggle("Sync 3", FIELDS(osc[0].sync, sync[0])),

    decimal("Env1 A", "sec", FIELDS(ampAttack, ampEnvelope.attack), kScale, 10, kEnv),
    decimal("Env1 H", "sec", FIELDS(ampHold, ampEnvelope.hold), kScale, 10, kEnv),
    decimal("Env1 D", "sec", FIELDS(ampDecay, ampEnvelope.decay), kScale, 10, kEnv),
    decimal("Env1 S", "", FIELDS(ampSustain, ampEnvelope.sustain), kPlain, 0, kEnv),
    decimal("Env1 R", "sec", FIELDS(ampRelease, ampEnvelope.release), kScale, 10, kEnv),
    decimal("MEnv1 A", "sec", FIELDS(modAttack, modEnvelope.attack), kScale, 10, kEnv),
    decimal("MEnv1 H", "sec", FIELDS(modHold, modEnvelope.hold), kScale, 10, kEnv),
    decimal("MEnv1 D", "sec", FIELDS(modDecay, modEnvelope.decay), kScale, 10, kEnv),
    decimal("MEnv1 S", "", FIELDS(modSustain, modEnvelope.sustain), kPlain, 0, kEnv),
    decimal("MEnv1 R", "sec", FIELDS(modRelease, modEnvelope.release), kScale, 10, kEnv),

    decimal("L1 Speed", "Hz", FIELD(lfoSpeed), kScale, 50, SideEffect::kLfoSpeed),
    choice("L1 Wave", "Shape", FIELD(lfoWave), 4, ValueList::kWaveform, SideEffect::kLfoWave),
    integer("L1 Pw", "%", FIELD(lfoPulseWidth), Conversion::kWidth, SideEffect::kLfoPulseWidth),
    toggle("L1 Trig.", FIELD(lfoTrigger), SideEffect::kLfoTrigger),

    choice("M1 Src.", "", FIELD(mod[0].source), 5, ValueList::kModSource),
    choice("M1 Dest.", "", FIELD(mod[0].destination), 15, ValueList::kModDestination),
    wholeFloat("M1 Amnt.", FIELD(mod[0].amount), Conversion::kAmount),
    wholeFloat("M1 Mul.", FIELD(mod[0].multiply), Conversion::kMultiply),
    choice("M2 Src.", "", FIELD(mod[1].source), 5, ValueList::kModSource),
    choice("M2 Dest.", "", FIELD(mod[1].destination), 15, ValueList::kModDestination),
    wholeFloat("M2 Amnt.", FIELD(mod[1].amount), Conversion::kAmount),
    wholeFloat("M2 Mul.", FIELD(mod[1].multiply), Conversion::kMultiply),
    choice("M3 Src.", "", FIELD(mod[2].source), 5, ValueList::kModSource),
    choice("M3 Dest.", "", FIELD(mod[2].destination), 15, ValueList::kModDestination),
    wholeFloat("M3 Amnt.", FIELD(mod[2].amount), Conversion::kAmount),
    wholeFloat("M3 Mul.", FIELD(mod[2].multiply), Conversion::kMultiply),
    choice("M4 Src.", "", FIELD(mod[3].source), 5, ValueList::kModSource),
    choice("M4 Dest.", "", FIELD(mod[3].destination), 15, ValueList::kModDestination),
    wholeFloat("M4 Amnt.", FIELD(mod[3].amount), Conversion::kAmount),
    wholeFloat("M4 Mul.", FIELD(mod[3].multiply), Conversion::kMultiply),

    decimal("F.Param.", "", FIELD(filterParam), Conversion::kOffset),
};

#undef FIELD
#undef FIELDS

const ParameterInfo* findParameter(int32_t index) {
    if (index < 0 || index >= kNumParams) {
        return nullptr;
    }
    return &kParameterTable[index];
}

// Tells which member of FieldValue is in use and how many bytes are copied. A new conversion to
// whole numbers needs a case here, since the default would treat its four bytes as a float.
FieldType fieldType(Conversion conversion) {
    switch (conversion) {
    case Conversion::kSemitones:
    case Conversion::kCents:
    case Conversion::kMilliseconds:
    case Conversion::kWidth:
    case Conversion::kIndex:
    case Conversion::kArpIndex:
        return FieldType::kInt32;
    case Conversion::kSwitch:
        return FieldType::kByte;
    default:
        return FieldType::kFloat;
    }
}

// fieldForSet converts these afresh even when x equals the current reading. A waveform of 9 from a
// loaded bank reads as 4 / 5 = 0.8, and setting 0.8 then stores 4 instead of keeping the 9.
bool limitsValue(Conversion conversion) {
    return conversion == Conversion::kIndex || conversion == Conversion::kArpIndex ||
           conversion == Conversion::kSwitch || conversion == Conversion::kCutoff;
}

int32_t toIndex(float x, int32_t m) {
    // Rounding to float before the floor lifts a value a hair under a whole number onto it: with m
    // 4, 0.7f is slightly below 0.7 and the sum is 3.99999994, which becomes 4.0f and so index 4.
    const float n = std::floor(static_cast<float>(double(m + 1) * x + 0.5));
    // Written as a negation because every ordered comparison with NaN is false, so NaN leaves here
    // with the negative values and doesn't reach the integer cast.
    if (!(n >= 0.0f)) {
        return 0;
    }
    // Limited while still a float, since casting an out-of-range float to int is undefined. Even x
    // = 1 needs this: with m 4 it gives floor(5.5) = 5.
    if (n > static_cast<float>(m)) {
        return m;
    }
    return static_cast<int32_t>(n);
}

// The comparison is false for NaN, which is how NaN ends up as on.
uint8_t toSwitch(float x) {
    return x < 0.5f ? 0 : 1;
}

// At a Nyquist frequency of 22050, x = 0.5004 falls to step 500 and gives 11025 Hz. x itself is
// not limited to 0..1 here.
float toCutoff(float x, float nyquist) {
    const float step = std::floor(x * 1000.0f + kCutoffStepTolerance);
    const float fraction = step / 1000.0f;
    return fraction * nyquist;
}

// A cutoff off the grid reads as the step below: 1000 Hz at 22050 is step 45.35 and reads 0.045,
// which set again gives 992.25 Hz. nyquist must not be zero.
float fromCutoff(float cutoff, float nyquist) {
    const float fraction = cutoff / nyquist;
    const float step = std::floor(fraction * 1000.0f + kCutoffStepTolerance);
    return step / 1000.0f;
}

int32_t limitedListValue(const ParameterInfo& info, int32_t value) {
    int32_t low = 0;
    int32_t high = 0;
    switch (info.conversion) {
    case Conversion::kIndex:
        high = info.range;
        break;
    case Conversion::kArpIndex:
        // These limits, the 8 and 9.0 in the two arpeggiator conversions and the names in
        // kArpModeNames describe the same nine entries and must change together; the range in the
        // table row is not consulted.
        low = -1;
        high = 7;
        break;
    default:
        return value;
    }
    return value < low ? low : (value > high ? high : value);
}

// Fills only the member that fieldType names for the conversion; the other stays zero. Apart from
// the list and switch cases, an x outside 0..1 is not limited and gives a field outside its usual
// range.
FieldValue fieldFromNormalized(const ParameterInfo& info, float x, float nyquist) {
    FieldValue v;
    const double xd = x;
    switch (info.conversion) {
    case Conversion::kScale:
        v.real = static_cast<float>(xd * info.range);
        break;
    case Conversion::kPlain:
        v.real = x;
        break;
    case Conversion::kSemitones:
        // Rounded while still positive, then shifted: 0.25 gives 25.5, cut to 25, and so -25.
        // Shifting first would leave -24.5, which truncation towards zero turns into -24.
        v.whole = truncToInt32(std::trunc(xd * 100.0 + 0.5) - 50.0);
        break;
    case Conversion::kCents:
        v.whole = truncToInt32(std::trunc(xd * 200.0 + 0.5) - 100.0);
        break;
    case Conversion::kMilliseconds:
        v.whole = truncToInt32(xd * 500.0 + 0.5);
        break;
    case Conversion::kWidth:
        v.whole = truncToInt32(xd * 65536.0 + 0.5);
        break;
    case Conversion::kIndex:
        v.whole = toIndex(x, info.range);
        break;
    case Conversion::kArpIndex:
        // Nine positions moved down by one: x = 0 gives -1 (off), and x = 1 is limited to 8 and
        // gives 7.
        v.whole = toIndex(x, 8) - 1;
        break;
    case Conversion::kSwitch:
        v.whole = toSwitch(x);
        break;
    case Conversion::kAmount:
        // The same round-then-shift as the semitones, with the result kept as a float: 0.25 gives
        // 50.5, then 50, then -50.
        v.real = std::floor(static_cast<float>(xd * 200.0 + 0.5)) - 100.0f;
        break;
    case Conversion::kMultiply:
        v.real = std::floor(static_cast<float>(xd * 100.0 + 0.5));
        break;
    case Conversion::kCutoff:
        v.real = toCutoff(x, nyquist);
        break;
    case Conversion::kOffset:
        v.real = static_cast<float>((xd - 0.5) * 2.0);
        break;
    }
    return v;
}

// The inverse of fieldFromNormalized, reading only the member that belongs to the conversion.
// Apart from list fields, an out-of-range value isn't limited: a coarse tuning of 70 reads as 1.2.
float normalizedFromField(const ParameterInfo& info, FieldValue value, float nyquist) {
    // Integer fields are widened to double first, so no value of a loaded record can overflow.
    const double i = value.whole;
    const double r = value.real;
    switch (info.conversion) {
    case Conversion::kScale:
        return static_cast<float>(r / info.range);
    case Conversion::kPlain:
        return value.real;
    case Conversion::kSemitones:
        return static_cast<float>((i + 50.0) / 100.0);
    case Conversion::kCents:
        return static_cast<float>((i + 100.0) / 200.0);
    case Conversion::kMilliseconds:
        return static_cast<float>(i / 500.0);
    case Conversion::kWidth:
        return static_cast<float>(i / 65536.0);
    case Conversion::kIndex:
        // Dividing by m + 1 puts the reading in the middle of the span toIndex maps to that entry,
        // so float rounding can't move it to a neighbour. Hence the last entry reads below 1:
        // waveform 4 gives 0.8, and toIndex takes 0.8 to floor(4.5) = 4.
        return static_cast<float>(limitedListValue(info, value.whole) / double(info.range + 1));
    case Conversion::kArpIndex:
        return static_cast<float>((limitedListValue(info, value.whole) + 1.0) / 9.0);
    case Conversion::kSwitch:
        // Any non-zero byte from a loaded record reads as on.
        return value.whole != 0 ? 1.0f : 0.0f;
    case Conversion::kAmount:
        return static_cast<float>((r + 100.0) / 200.0);
    case Conversion::kMultiply:
        return static_cast<float>(r / 100.0);
    case Conversion::kCutoff:
        return fromCutoff(value.real, nyquist);
    case Conversion::kOffset:
        return static_cast<float>((r + 1.0) * 0.5);
    }
    // Reached only by a conversion value outside the enumeration; each named one returns above.
    return 0.0f;
}

namespace {

// Fields are reached through plain byte addresses, so memcpy does the typed access without
// breaking aliasing or alignment rules.
FieldValue readBytes(Conversion conversion, const unsigned char* bytes) {
    FieldValue v;
    switch (fieldType(conversion)) {
    case FieldType::kFloat:
        std::memcpy(&v.real, bytes, sizeof v.real);
        break;
    case FieldType::kInt32:
        std::memcpy(&v.whole, bytes, sizeof v.whole);
        break;
    case FieldType::kByte:
        v.whole = *bytes;
        break;
    }
    return v;
}

// The mirror of readBytes: value must carry its number in the member fieldType selects, or the
// other member's default zero is stored.
void writeBytes(Conversion conversion, FieldValue value, unsigned char* bytes) {
    switch (fieldType(conversion)) {
    case FieldType::kFloat:
        std::memcpy(bytes, &value.real, sizeof value.real);
        break;
    case FieldType::kInt32:
        std::memcpy(bytes, &value.whole, sizeof value.whole);
        break;
    case FieldType::kByte:
        *bytes = static_cast<unsigned char>(value.whole);
        break;
    }
}

} // namespace

FieldValue readField(const ParameterInfo& info, const SynthProgram& record) {
    return readBytes(info.conversion,
                     reinterpret_cast<const unsigned char*>(&record) + info.recordOffset);
}

void writeField(const ParameterInfo& info, FieldValue value, SynthProgram& record) {
    writeBytes(info.conversion, value,
               reinterpret_cast<unsigned char*>(&record) + info.recordOffset);
}

// The same conversion serves both structs, so the field at settingsOffset must have the byte width
// and representation of the one at recordOffset.
void writeField(const ParameterInfo& info, FieldValue value, EngineSettings& settings) {
    writeBytes(info.conversion, value,
               reinterpret_cast<unsigned char*>(&settings) + info.settingsOffset);
}

FieldValue readField(const ParameterInfo& info, const EngineSettings& settings) {
    return readBytes(info.conversion,
                     reinterpret_cast<const unsigned char*>(&settings) + info.settingsOffset);
}

FieldValue fieldForSet(const ParameterInfo& info, float x, const SynthProgram& record,
                       float nyquist) {
    // Rounding conversions can also keep a value they would not produce: a record holding a coarse
    // tuning of 70 reads 1.2, and setting exactly 1.2 leaves the 70.
    if (!limitsValue(info.conversion)) {
        const FieldValue current = readField(info, record);
        const float reading = normalizedFromField(info, current, nyquist);
        // Compared by bits, not with ==, so that 0.0 and -0.0 count as different and a NaN matches
        // an identical NaN.
        if (std::bit_cast<uint32_t>(reading) == std::bit_cast<uint32_t>(x)) {
            return current;
        }
    }
    return fieldFromNormalized(info, x, nyquist);
}
