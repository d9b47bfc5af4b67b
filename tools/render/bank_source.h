// A bank written as text: one block per program, from program 0 on, each opened by
// "Name = ..." and followed by "Parameter = value" lines (values as CParameterSetter takes
// them). Blank lines and lines starting with # are ignored. Each block starts from what the
// program holds before, so a plug-in's initial programs need only their differences.
#pragma once

#include <string>

class CPluginInstance;

class CBankSource {
public:
    // Applies the text to the plug-in's programs and selects program 0 at the end; throws
    // CRenderError (kExitBadParameter) with "file:line: problem".
    static int apply(CPluginInstance& plugin, const std::string& text, const std::string& fileName);
};
