/*
 * Reads a text bank line by line and applies it to the plug-in as it goes. A Name line moves on to
 * the next program and selects it, so the parameter lines after it reach that program through the
 * setter. An error stops at its line, and what came before stays applied.
 */
#include "tools/render/bank_source.h"

#include <sstream>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/render/parameter_setter.h"
#include "tools/render/render_error.h"

namespace {

// The \r is trimmed as well, so that files with Windows line ends read the same.
std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return "";
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

} // namespace

int CBankSource::apply(CPluginInstance& plugin, const std::string& text,
                       const std::string& fileName) {
    CParameterSetter setter(plugin);
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    int program = -1;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::string context = fileName + ":" + std::to_string(lineNumber);
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first "=", so a value may contain more of them: "Name = A=B" names the
        // program "A=B".
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            throw CRenderError(kExitBadParameter, context + ": expected 'Parameter = value'");
        std::string key = trimmed(line.substr(0, equals));
        std::string value = trimmed(line.substr(equals + 1));
        if (key == "Name") {
            // program starts at -1, so the first Name selects program 0.
            if (++program >= plugin.effect()->numPrograms)
                throw CRenderError(kExitBadParameter,
                                   context + ": more programs than the plug-in's " +
                                       std::to_string(plugin.effect()->numPrograms));
            // The length is counted in bytes, so non-ASCII letters in UTF-8 take more than one.
            if (value.empty() || value.size() > kVstMaxProgNameLen)
                throw CRenderError(kExitBadParameter,
                                   context + ": a program name takes 1 to 24 characters");
            plugin.dispatch(effSetProgram, 0, program);
            std::vector<char> name(value.begin(), value.end());
            name.push_back(0);
            plugin.dispatch(effSetProgramName, 0, 0, name.data());
        } else if (program < 0) {
            throw CRenderError(kExitBadParameter, context + ": a parameter before the first Name");
        } else {
            setter.set(key, value, context);
        }
    }
    plugin.dispatch(effSetProgram, 0, 0);
    // The number of Name blocks, 0 for a text without one.
    return program + 1;
}
