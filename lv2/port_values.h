// The 64 parameters as LV2 control ports: each port carries its record field in the field's own
// unit (seconds, Hz, semitones, list index, switch), and pulse widths in percent. The Turtle
// generator, the plug-in and the UI all read ranges and conversions from here.
#pragma once

#include <cstdint>

#include "plugin/parameter_table.h"

enum class PortKind : uint8_t { kReal, kInteger, kList, kToggle };

struct PortRange {
    float minimum;
    float maximum;
    PortKind kind;
    bool logarithmic;
};

// Lowest cutoff a port offers: the logarithmic hint needs a range above zero.
constexpr float kPortCutoffMinimum = 20.0f;
// Highest cutoff a port offers: the Nyquist frequency of 44100 Hz, where every record starts.
constexpr float kPortCutoffMaximum = 22050.0f;

PortRange portRange(const ParameterInfo& info);

// The port value of a field value.
float portFromField(const ParameterInfo& info, FieldValue value);

// Whether the port value is the field itself (real fields without a grid): such a port writes
// its value into the field as it is, which a normalised value could not always give back.
bool portIsField(const ParameterInfo& info);

// The port value limited to its range; NaN gives the minimum.
float limitedPortValue(const ParameterInfo& info, float port);

// The normalised value setParameter takes for a port value (limited first), for the ports
// that are not the field itself. Every field value's port value gives that field value back.
float normalizedFromPort(const ParameterInfo& info, float port, float nyquist);
