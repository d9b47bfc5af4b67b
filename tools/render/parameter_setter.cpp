/*
 * Turns a name and a value text into a normalised value and stores it in the plug-in. set() looks
 * the name up in the list read at construction, then resolve() takes a value ending in n as it
 * stands, bisects when both ends of the range display numbers, and otherwise scans the display
 * texts. The searches work by setting the parameter and reading back what it shows, so the plug-in
 * passes through trial values on the way. When resolve() fails, the parameter is left at the value
 * it had before.
 */
#include "tools/render/parameter_setter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "tools/host_common/plugin_instance.h"
#include "tools/render/render_error.h"

namespace {

constexpr int kListScanSteps = 2000; // fine enough for lists of up to a few hundred entries
constexpr int kBisectionSteps = 40;  // well below float resolution on 0..1
constexpr size_t kTextBuffer = 64;   // room beyond the 8 characters plug-ins should write

std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool sameText(const std::string& a, const std::string& b) {
    return strcasecmp(trim(a).c_str(), trim(b).c_str()) == 0;
}

// Parses a whole text as a number; an empty text fails.
bool parseNumber(const std::string& text, double& value) {
    std::string body = trim(text);
    if (body.empty())
        return false;
    char* end = nullptr;
    // The end pointer must reach the end of the text, so "12 Hz" fails until its label is taken
    // off. On failure value may still have been overwritten.
    value = std::strtod(body.c_str(), &end);
    return end && *end == 0 && std::isfinite(value);
}

// The text without a trailing unit label ("1200 Hz", "1200hz" -> "1200").
std::string withoutLabel(const std::string& text, const std::string& label) {
    std::string body = trim(text);
    std::string unit = trim(label);
    // The text must be longer than the label: a display of just "Hz" stays "Hz" instead of
    // becoming empty, which displayedNumberAt() would read as 0.
    if (!unit.empty() && body.size() > unit.size() &&
        strcasecmp(body.c_str() + body.size() - unit.size(), unit.c_str()) == 0)
        return trim(body.substr(0, body.size() - unit.size()));
    return body;
}

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

[[noreturn]] void fail(const std::string& context, const std::string& problem) {
    throw CRenderError(kExitBadParameter, context + ": " + problem);
}

} // namespace

CParameterSetter::CParameterSetter(CPluginInstance& instance) : plugin(instance) {
    for (VstInt32 i = 0; i < plugin.effect()->numParams; ++i)
        names.push_back(trim(plugin.text(effGetParamName, i, 0, kTextBuffer)));
}

std::string CParameterSetter::display(VstInt32 index) const {
    return trim(plugin.text(effGetParamDisplay, index, 0, kTextBuffer));
}

std::string CParameterSetter::label(VstInt32 index) const {
    return trim(plugin.text(effGetParamLabel, index, 0, kTextBuffer));
}

// Names go first, so a parameter called "2" wins over index 2, and of two equal names the first is
// taken. As an index, "3" needs at least four parameters; "3.5" and "-1" give -1.
VstInt32 CParameterSetter::findIndex(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (sameText(names[i], name))
            return (VstInt32)i;
    double number = 0.0;
    if (parseNumber(name, number) && number == std::floor(number) && number >= 0 &&
        number < (double)names.size())
        return (VstInt32)number;
    return -1;
}

void CParameterSetter::setAssignment(const std::string& assignment, const std::string& context) {
    // Splits at the first '=', so a value may contain further ones but a name cannot.
    size_t equals = assignment.find('=');
    if (equals == std::string::npos)
        fail(context, "'" + assignment + "' is not of the form Name=Value");
    set(assignment.substr(0, equals), assignment.substr(equals + 1), context);
}

void CParameterSetter::set(const std::string& name, const std::string& value,
                           const std::string& context) {
    VstInt32 index = findIndex(name);
    if (index < 0)
        fail(context, "unknown parameter '" + trim(name) + "' (--list-params shows the names)");
    // The searches in resolve() leave trial values behind, and the n form sets nothing, so the
    // result is stored here.
    plugin.setParameter(index, resolve(index, value, context));
}

// Leaves the parameter at normalised; callers restore or set it afterwards. The returned number
// counts only when ok is true.
double CParameterSetter::displayedNumberAt(VstInt32 index, float normalised, bool& ok) {
    plugin.setParameter(index, normalised);
    std::string text = withoutLabel(display(index), label(index));
    double value = 0.0;
    // Some plug-ins show 0 as an empty text.
    ok = text.empty() || parseNumber(text, value);
    return value;
}

float CParameterSetter::resolve(VstInt32 index, const std::string& text,
                                const std::string& context) {
    std::string wanted = trim(text);
    std::string where = context + ": " + names[(size_t)index];
    double number = 0.0;
    // "0.25n" gives 0.25. "On" also ends in n, but "O" is no number, so it goes on to the search
    // by display text.
    if (wanted.size() > 1 && (wanted.back() == 'n' || wanted.back() == 'N') &&
        parseNumber(wanted.substr(0, wanted.size() - 1), number)) {
        if (number < 0.0 || number > 1.0)
            fail(where, "normalised value " + wanted + " is outside 0..1");
        return (float)number;
    }
    float before = plugin.getParameter(index);
    // List parameters may have names that read as numbers ("8580"): numbers are searched for
    // only where the plug-in displays numbers.
    bool okLow = false, okHigh = false;
    double low = displayedNumberAt(index, 0.0f, okLow);
    double high = displayedNumberAt(index, 1.0f, okHigh);
    // Restored before any check that can throw, so a rejected number leaves the parameter
    // unchanged.
    plugin.setParameter(index, before);
    if (okLow && okHigh && parseNumber(withoutLabel(wanted, label(index)), number))
        return resolveNumber(index, number, low, high, where);

    std::string choices;
    // Goes up from 0 in steps of 0.0005 and returns the first match: an entry that begins at 1/3
    // is found at step 667, x = 0.3335. An entry narrower than a step can be missed.
    for (int step = 0; step <= kListScanSteps; ++step) {
        float x = (float)step / kListScanSteps;
        plugin.setParameter(index, x);
        std::string shown = display(index);
        if (sameText(shown, wanted))
            return x;
        // The quotes are part of the search, so 'Saw' is not taken as listed because 'Saw 2' is.
        // No more names are added once the list reaches 200 characters.
        if (choices.find("'" + shown + "'") == std::string::npos && choices.size() < 200)
            choices += (choices.empty() ? "'" : ", '") + shown + "'";
    }
    plugin.setParameter(index, before);
    fail(where, "no value shows as '" + wanted + "' (values: " + choices + ")");
}

float CParameterSetter::resolveNumber(VstInt32 index, double target, double low, double high,
                                      const std::string& where) {
    // The display may fall as x grows; the comparisons below turn round with it.
    bool rising = high >= low;
    double minimum = rising ? low : high;
    double maximum = rising ? high : low;
    // Allow for the display's rounding at the ends of the range.
    double slack = 1e-6 * std::max(1.0, std::fabs(maximum - minimum));
    if (target < minimum - slack || target > maximum + slack)
        fail(where, "value " + numberText(target) + " is outside its range (" +
                        numberText(minimum) + " to " + numberText(maximum) + ")");
    // Bisection for the first x whose displayed value reaches the target.
    float below = 0.0f, above = 1.0f;
    double belowValue = low, aboveValue = high;
    // With a display of 0 to 100 and a target of 30, 0.5 shows 50 and becomes above, then 0.25
    // shows 25 and becomes below. It stops early when no float lies between the two.
    for (int step = 0; step < kBisectionSteps; ++step) {
        float middle = below + (above - below) * 0.5f;
        if (middle <= below || middle >= above)
            break;
        bool ok = false;
        double shown = displayedNumberAt(index, middle, ok);
        bool reached = ok && (rising ? shown >= target : shown <= target);
        (reached ? above : below) = middle;
        (reached ? aboveValue : belowValue) = shown;
    }
    // The target may fall between two displayed steps: for 10.4 on a whole-number display, 10 is
    // nearer than 11, so below wins. A tie goes to above.
    float best = std::fabs(aboveValue - target) <= std::fabs(belowValue - target) ? above : below;
    double bestValue = best == above ? aboveValue : belowValue;
    best = simplestShowing(index, best, bestValue);
    plugin.setParameter(index, best);
    return best;
}

// Bisects with inside showing value and outside not, which relies on the values that show the same
// number lying in one unbroken run.
float CParameterSetter::edgeShowing(VstInt32 index, float inside, float outside, double value) {
    bool ok = false;
    if (displayedNumberAt(index, outside, ok) == value && ok)
        return outside;
    for (int step = 0; step < kBisectionSteps; ++step) {
        float middle = inside + (outside - inside) * 0.5f;
        if (middle == inside || middle == outside)
            break;
        bool shows = displayedNumberAt(index, middle, ok) == value && ok;
        (shows ? inside : outside) = middle;
    }
    return inside;
}

// With edges 0.4968 and 0.5031, no decimals round up to 1, which is too high; one decimal gives
// 0.5, which fits. If nothing up to nine decimals fits, found is kept.
float CParameterSetter::simplestShowing(VstInt32 index, float found, double value) {
    float low = edgeShowing(index, found, 0.0f, value);
    float high = edgeShowing(index, found, 1.0f, value);
    // The value with the fewest decimals among those that show the same number: where the
    // plug-in's mapping is a decimal grid, the grid point itself ("Env1 A=0" stores 0, not the
    // smallest positive float that still shows as 0).
    for (int digits = 0; digits <= 9; ++digits) {
        double scale = std::pow(10.0, digits);
        float candidate = (float)(std::ceil((double)low * scale) / scale);
        bool ok = false;
        if (candidate >= low && candidate <= high &&
            displayedNumberAt(index, candidate, ok) == value && ok)
            return candidate;
    }
    return found;
}
