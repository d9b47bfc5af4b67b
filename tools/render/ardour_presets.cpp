/*
 * Turns the programs of a VST bank into elements of an Ardour presets file. merge keeps the
 * existing text up to its closing tag, selects each program in turn to read its name and chunk,
 * appends those whose label is new, and closes the file again. It works on text alone, without an
 * XML parser, and leaves reading and writing the file to its caller.
 */
#include "tools/render/ardour_presets.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/render/render_error.h"

namespace {

const char* const kClosingTag = "</VSTPresets>";

std::string base64(const std::vector<unsigned char>& bytes) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each 3 bytes become 4 digits of 6 bits, and "=" fills the places of missing bytes. A single
    // last byte 0xFF gives the group 0xFF0000, so digits 63 and 48, and the text "/w==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = (uint32_t)bytes[i] << 16;
        if (i + 1 < bytes.size())
            group |= (uint32_t)bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            group |= bytes[i + 2];
        text += digits[group >> 18 & 63];
        text += digits[group >> 12 & 63];
        text += i + 1 < bytes.size() ? digits[group >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

// Escaping the quote as well keeps a label from ending its attribute early, which the label search
// in merge also relies on.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Ardour names user presets "x" and 40 hex digits; ours are derived from the label, so a
// preset written again keeps its identity.
std::string presetId(const std::string& label) {
    std::string id = "x";
    // Each round starts the hash differently and adds 16 digits, zero-padded. Three rounds give 1
    // + 48 = 49 characters, which are cut to 41.
    for (uint64_t round = 0; id.size() < 41; ++round) {
        uint64_t hash = 14695981039346656037ull ^ round;
        for (char c : "tavorn-render:" + label)
            hash = (hash ^ (uint8_t)c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)hash);
        id += hex;
    }
    return id.substr(0, 41);
}

} // namespace

std::string CArdourPresets::fileName(CPluginInstance& plugin) {
    return "vst-" + std::to_string(plugin.effect()->uniqueID);
}

std::string CArdourPresets::merge(const std::string& existing, CPluginInstance& plugin,
                                  const std::string& fileName) {
    AEffect* effect = plugin.effect();
    if (!(effect->flags & effFlagsProgramChunks))
        throw CRenderError(kExitBadPreset, fileName + ": the plug-in keeps no chunks; Ardour "
                                                      "presets are written for chunk plug-ins");
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VSTPresets>\n";
    if (!existing.empty()) {
        size_t closing = existing.rfind(kClosingTag);
        if (existing.find("<VSTPresets") == std::string::npos || closing == std::string::npos)
            throw CRenderError(kExitBadPreset, fileName + ": not an Ardour VST presets file");
        head = existing.substr(0, closing);
    }
    std::string body;
    // The loop below has to change the selected program, so the current one is remembered and
    // selected again at the end.
    VstInt32 current = (VstInt32)plugin.dispatch(effGetProgram);
    for (VstInt32 program = 0; program < effect->numPrograms; ++program) {
        plugin.dispatch(effSetProgram, 0, program);
        std::string label = escaped(plugin.text(effGetProgramName, 0, 0, kVstMaxProgNameLen + 1));
        // Searching body too means that of several programs with the same name only the first is
        // added. The label is compared in its escaped form, as it stands in the file.
        if ((head + body).find("label=\"" + label + "\"") != std::string::npos)
            continue;
        body += "  <ChunkPreset uri=\"VST:" + std::to_string(effect->uniqueID) + ":" +
                presetId(label) + "\" version=\"1\" label=\"" + label + "\" numParams=\"" +
                std::to_string(effect->numParams) + "\">" + base64(plugin.getChunk(true)) +
                "</ChunkPreset>\n";
    }
    plugin.dispatch(effSetProgram, 0, current);
    return head + body + kClosingTag + "\n";
}
