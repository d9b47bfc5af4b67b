// Sets a plug-in's parameters the way a user names them: by parameter name (or index) and a
// value either normalised ("0.25n") or in the units the plug-in displays ("1200Hz", "Moog",
// "On"). A displayed value is found by asking the plug-in itself: list values by scanning its
// display texts, numbers by bisection over getParameter/getParameterDisplay.
#pragma once

#include <string>
#include <vector>

#include "vst/aeffect.h"

class CPluginInstance;

class CParameterSetter {
public:
    explicit CParameterSetter(CPluginInstance& plugin);

    // "Name=Value" as given on the command line; throws CRenderError (kExitBadParameter) with
    // context + ": " + the problem.
    void setAssignment(const std::string& assignment, const std::string& context);
    // A name (or a decimal index) and a value text as above.
    void set(const std::string& name, const std::string& value, const std::string& context);

    // The index of a parameter name (compared without regard to case), or -1.
    VstInt32 findIndex(const std::string& name) const;
    // The normalised value whose display matches text; throws when none does.
    float resolve(VstInt32 index, const std::string& text, const std::string& context);

    std::string name(VstInt32 index) const { return names[(size_t)index]; }
    std::string display(VstInt32 index) const;
    std::string label(VstInt32 index) const;

private:
    // The normalised value that displays target; low and high are the displays at 0 and 1.
    float resolveNumber(VstInt32 index, double target, double low, double high,
                        const std::string& context);
    double displayedNumberAt(VstInt32 index, float normalised, bool& ok);
    // The last x from inside towards outside that still shows value (inside shows it).
    float edgeShowing(VstInt32 index, float inside, float outside, double value);
    // Among the values that show the same number as found, the one with the fewest decimals.
    float simplestShowing(VstInt32 index, float found, double value);

    CPluginInstance& plugin;
    std::vector<std::string> names;
};
