/*
 * Converts between a record field, the LV2 port that shows it and the normalised value
 * setParameter takes, choosing each formula by the parameter's Conversion. portFromField leads
 * from the record to the port. On the way back a value is limited to portRange first, then either
 * used as the field itself, where portIsField says so, or scaled by normalizedFromPort. The ranges
 * and the scaling must therefore change together.
 */
#include "lv2/port_values.h"

namespace {

// A field of 32768 shows as 32768 * 100 / 65536 = 50 percent.
constexpr double kWidthSteps = 65536.0; // pulse width field at 100 percent

} // namespace

PortRange portRange(const ParameterInfo& info) {
    switch (info.conversion) {
    case Conversion::kScale:
        return {0.0f, static_cast<float>(info.range), PortKind::kReal, false};
    case Conversion::kPlain:
        return {0.0f, 1.0f, PortKind::kReal, false};
    case Conversion::kOffset:
        return {-1.0f, 1.0f, PortKind::kReal, false};
    case Conversion::kSemitones:
        return {-50.0f, 50.0f, PortKind::kInteger, false};
    case Conversion::kCents:
        return {-100.0f, 100.0f, PortKind::kInteger, false};
    case Conversion::kMilliseconds:
        return {0.0f, 500.0f, PortKind::kInteger, false};
    case Conversion::kWidth:
        return {0.0f, 100.0f, PortKind::kReal, false};
    case Conversion::kIndex:
        return {0.0f, static_cast<float>(info.range), PortKind::kList, false};
    // Nine list entries, with -1 as the first.
    case Conversion::kArpIndex:
        return {-1.0f, 7.0f, PortKind::kList, false};
    case Conversion::kSwitch:
        return {0.0f, 1.0f, PortKind::kToggle, false};
    case Conversion::kAmount:
        return {-100.0f, 100.0f, PortKind::kInteger, false};
    case Conversion::kMultiply:
        return {0.0f, 100.0f, PortKind::kInteger, false};
    case Conversion::kCutoff:
        return {kPortCutoffMinimum, kPortCutoffMaximum, PortKind::kReal, true};
    }
    return {0.0f, 1.0f, PortKind::kReal, false};
}

float portFromField(const ParameterInfo& info, FieldValue value) {
    switch (fieldType(info.conversion)) {
    case FieldType::kFloat:
        return value.real;
    case FieldType::kByte:
        return value.whole != 0 ? 1.0f : 0.0f;
    case FieldType::kInt32:
        break;
    }
    // Widths share the integer field type with the lists but are shown in percent, so they must
    // leave before the list limit is applied.
    if (info.conversion == Conversion::kWidth)
        return static_cast<float>(value.whole * 100.0 / kWidthSteps);
    return static_cast<float>(limitedListValue(info, value.whole));
}

bool portIsField(const ParameterInfo& info) {
    return info.conversion == Conversion::kScale || info.conversion == Conversion::kPlain ||
           info.conversion == Conversion::kOffset;
}

float limitedPortValue(const ParameterInfo& info, float port) {
    const PortRange range = portRange(info);
    // Written as a negation because comparisons with NaN are false: NaN lands here and gives the
    // minimum, where a plain "less than" would let it through.
    if (!(port > range.minimum))
        return range.minimum;
    return port < range.maximum ? port : range.maximum;
}

float normalizedFromPort(const ParameterInfo& info, float port, float nyquist) {
    const double p = limitedPortValue(info, port);
    switch (info.conversion) {
    case Conversion::kScale:
        return static_cast<float>(p / info.range);
    case Conversion::kPlain:
    case Conversion::kSwitch:
        return static_cast<float>(p);
    case Conversion::kOffset:
        return static_cast<float>((p + 1.0) * 0.5);
    case Conversion::kSemitones:
        return static_cast<float>((p + 50.0) / 100.0);
    case Conversion::kCents:
    case Conversion::kAmount:
        return static_cast<float>((p + 100.0) / 200.0);
    case Conversion::kMilliseconds:
        return static_cast<float>(p / 500.0);
    case Conversion::kWidth:
    case Conversion::kMultiply:
        return static_cast<float>(p / 100.0);
    case Conversion::kIndex:
        // Divides by the number of entries, not by the last index, so the result stays below 1:
        // with a range of 3, index 3 gives 3 / 4 = 0.75.
        return static_cast<float>(p / (info.range + 1.0));
    case Conversion::kArpIndex:
        // Shifts -1..7 to 0..8 and divides by the nine entries: -1 gives 0, and 7 gives 8 / 9.
        return static_cast<float>((p + 1.0) / 9.0);
    case Conversion::kCutoff:
        // The one case that depends on the sample rate: 12000 Hz gives 0.5 when nyquist is 24000.
        return static_cast<float>(p / nyquist);
    }
    return 0.0f;
}
