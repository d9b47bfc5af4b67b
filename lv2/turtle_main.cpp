// tavorn-lv2-turtle: writes the bundle's Turtle files from the parameter table and the factory
// bank, so ports, ranges, units, list entries and presets cannot drift from the plug-in.
// Usage: tavorn-lv2-turtle BUNDLE_DIR FACTORY_FXB FACTORY_BANK_TXT PLUGIN_BINARY [UI_BINARY]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv2/lv2_identity.h"
#include "lv2/port_values.h"
#include "lv2/turtle_text.h"
#include "plugin/parameter_table.h"
#include "plugin/parameter_texts.h"
#include "plugin/record_settings.h"
#include "plugin/synth_program.h"

namespace {

// Heads each of the three files, so a prefix that one of the writers below uses must be declared
// here; Turtle accepts prefixes that a file leaves unused.
constexpr const char* kPrefixes = R"(@prefix atom: <http://lv2plug.in/ns/ext/atom#> .
@prefix doap: <http://usefulinc.com/ns/doap#> .
@prefix foaf: <http://xmlns.com/foaf/0.1/> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix midi: <http://lv2plug.in/ns/ext/midi#> .
@prefix opts: <http://lv2plug.in/ns/ext/options#> .
@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .
@prefix units: <http://lv2plug.in/ns/extensions/units#> .
@prefix urid: <http://lv2plug.in/ns/ext/urid#> .
@prefix work: <http://lv2plug.in/ns/ext/worker#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .

)";

// The name is already escaped for Turtle when it gets here, and the record is borrowed from the
// bank vector in main. That vector must outlive the presets and must not be resized while they
// exist.
struct Preset {
    std::string name;
    const SynthProgram* record;
};

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The records of a bank file in the chunk form: a 160-byte header whose last four bytes give
// the chunk's size (big-endian), then the bank's bytes.
std::vector<SynthProgram> bankRecords(const std::vector<unsigned char>& file,
                                      const std::string& path) {
    constexpr size_t kHeaderBytes = 160;
    // The size test comes first and guards the reads of bytes 8 to 11 here and 156 to 159 below.
    // With a bank of 42496 bytes the file needs at least 42656; bytes after that are ignored.
    const bool chunkForm = file.size() >= kHeaderBytes + kBankBytes &&
                           std::string(file.begin() + 8, file.begin() + 12) == "FBCh";
    // A size of 42496 is 0xA600 and stands in the header as 00 00 A6 00. A file that is not in the
    // chunk form gets 0 here, so one comparison refuses both that and a wrong size.
    const uint32_t chunkBytes = chunkForm ? uint32_t{file[156]} << 24 | uint32_t{file[157]} << 16 |
                                                uint32_t{file[158]} << 8 | file[159]
                                          : 0;
    if (chunkBytes != kBankBytes)
        throw std::runtime_error(path + " is not a bank in the chunk form");
    std::vector<SynthProgram> records(kNumPrograms);
    // The bytes go into the records as they are, so SynthProgram must keep the file's layout and
    // kNumPrograms of them must fill kBankBytes: 128 times 332 is 42496.
    std::copy(file.begin() + kHeaderBytes, file.begin() + kHeaderBytes + kBankBytes,
              reinterpret_cast<unsigned char*>(records.data()));
    return records;
}

// How many programs the bank text designs: one block per "Name =" line, from program 0 on.
int designedPrograms(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    int count = 0;
    // A line counts when Name stands in its first column and an equals sign follows somewhere; the
    // comparison adds 1 or 0. An indented Name line does not count.
    for (std::string line; std::getline(in, line);)
        count += line.rfind("Name", 0) == 0 && line.find('=') != std::string::npos;
    return count;
}

// Writes the inside of one port's brackets; pluginTurtle writes the brackets. The last statement
// is left without its semicolon and each optional part below starts with one, so the text is valid
// whichever parts are added.
void writePortControl(std::ostream& out, int32_t index, const SynthProgram& defaults) {
    const ParameterInfo& info = kParameterTable[index];
    const PortRange range = portRange(info);
    out << "    a lv2:InputPort , lv2:ControlPort ;\n"
        << "    lv2:index " << index << " ;\n"
        << "    lv2:symbol \"" << portSymbol(index) << "\" ;\n"
        << "    lv2:name \"" << info.name << "\" ;\n"
        << "    lv2:default " << turtleNumber(portFromField(info, readField(info, defaults)))
        << " ;\n"
        << "    lv2:minimum " << turtleNumber(range.minimum) << " ;\n"
        << "    lv2:maximum " << turtleNumber(range.maximum);
    if (const char* unit = unitFromLabel(info.label))
        out << " ;\n    units:unit units:" << unit;
    switch (range.kind) {
    case PortKind::kReal:
        break;
    case PortKind::kInteger:
        out << " ;\n    lv2:portProperty lv2:integer";
        break;
    case PortKind::kToggle:
        out << " ;\n    lv2:portProperty lv2:integer , lv2:toggled";
        break;
    case PortKind::kList:
        out << " ;\n    lv2:portProperty lv2:integer , lv2:enumeration ;\n    lv2:scalePoint ";
        // Both ends of the range are included, and a comma goes before each entry but the first: a
        // list from 0 to 2 gives three scale points and two commas.
        for (int32_t value = static_cast<int32_t>(range.minimum);
             value <= static_cast<int32_t>(range.maximum); ++value) {
            out << (value > range.minimum ? " , " : "") << "[ rdfs:label \""
                << valueName(info.list, value) << "\" ; rdf:value " << value << " ]";
        }
        break;
    }
    // Independent of the kind: in Turtle a second lv2:portProperty statement adds to the first and
    // does not replace it.
    if (range.logarithmic)
        out << " ;\n    lv2:portProperty pprops:logarithmic";
    out << "\n";
}

std::string pluginTurtle(const SynthProgram& defaults, bool withUi) {
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << kLv2PluginUri << ">\n"
        << "  a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n"
        << "  doap:name \"TavornMicro\" ;\n"
        << "  doap:maintainer [ foaf:name \"Brumek Software\" ] ;\n"
        << "  lv2:minorVersion 0 ;\n  lv2:microVersion 0 ;\n"
        << "  lv2:requiredFeature urid:map ;\n"
        // The engine renders blocks of any length, so it needs no block length from options.
        << "  lv2:optionalFeature lv2:hardRTCapable , state:threadSafeRestore ;\n"
        << "  lv2:extensionData state:interface , work:interface ;\n";
    if (withUi)
        out << "  ui:ui <" << kLv2UiUri << "> ;\n";
    out << "  lv2:port [\n";
    // Each pass closes its own port and opens the next bracket, so the events port after the loop
    // starts inside an open one. A parameter's index is also its port number, which the UI's
    // controller relies on.
    for (int32_t index = 0; index < kNumParams; ++index) {
        writePortControl(out, index, defaults);
        out << "  ] , [\n";
    }
    out << "    a lv2:InputPort , atom:AtomPort ;\n"
        << "    lv2:index " << kLv2EventsPort << " ;\n"
        << "    lv2:symbol \"events\" ;\n    lv2:name \"Events\" ;\n"
        << "    atom:bufferType atom:Sequence ;\n    atom:supports midi:MidiEvent ;\n"
        << "    lv2:designation lv2:control\n";
    const char* outputs[2][2] = {{"out_left", "Left"}, {"out_right", "Right"}};
    // The right output's index is kLv2LeftPort + 1, so the two audio ports must stay next to each
    // other.
    for (int channel = 0; channel < 2; ++channel) {
        out << "  ] , [\n"
            << "    a lv2:OutputPort , lv2:AudioPort ;\n"
            << "    lv2:index " << kLv2LeftPort + channel << " ;\n"
            << "    lv2:symbol \"" << outputs[channel][0] << "\" ;\n"
            << "    lv2:name \"" << outputs[channel][1] << "\"\n";
    }
    out << "  ] , [\n"
        << "    a lv2:OutputPort , atom:AtomPort ;\n"
        << "    lv2:index " << kLv2NotifyPort << " ;\n"
        << "    lv2:symbol \"notify\" ;\n    lv2:name \"Notify\" ;\n"
        << "    atom:bufferType atom:Sequence ;\n"
        << "    lv2:designation lv2:control\n"
        << "  ] .\n";
    const char* keys[3][3] = {
        {kLv2BankKey, "bank", "The 128 program records, 42496 bytes as the bank chunk holds them."},
        {kLv2ProgramNumberKey, "program number", "The number of the current program, 0 to 127."},
        {kLv2ProgramKey, "program", "One program record, 332 bytes, for the current program."}};
    for (const auto& key : keys)
        out << "\n<" << key[0] << ">\n  a rdf:Property ;\n  rdfs:label \"" << key[1]
            << "\" ;\n  rdfs:comment \"" << key[2] << "\" .\n";
    // Written under the same flag as the ui:ui link above, so the link has a target. The
    // notification entry asks the host to pass the notify port's atoms to the UI as event
    // transfers, the format its portEvent expects.
    if (withUi) {
        out << "\n<" << kLv2UiUri << ">\n"
            << "  a ui:X11UI ;\n"
            << "  lv2:requiredFeature urid:map , ui:parent ;\n"
            << "  lv2:optionalFeature ui:idleInterface , ui:resize , ui:touch , opts:options ;\n"
            << "  lv2:extensionData ui:idleInterface ;\n"
            << "  ui:portNotification [ ui:plugin <" << kLv2PluginUri << "> ; lv2:symbol "
            << "\"notify\" ; ui:protocol atom:eventTransfer ] .\n";
    }
    return out.str();
}

// A preset carries its values twice: as port values and as the whole record in its state. The
// position in the list numbers the URI here as in manifestTurtle, so both must get the same list
// in the same order.
std::string presetsTurtle(const std::vector<Preset>& presets) {
    std::ostringstream out;
    out << kPrefixes;
    for (size_t n = 0; n < presets.size(); ++n) {
        const SynthProgram& record = *presets[n].record;
        out << "<" << presetUri(static_cast<int>(n)) << ">\n"
            << "  a pset:Preset ;\n"
            << "  lv2:appliesTo <" << kLv2PluginUri << "> ;\n"
            << "  rdfs:label \"" << presets[n].name << "\" ;\n"
            << "  lv2:port ";
        for (int32_t index = 0; index < kNumParams; ++index) {
            const ParameterInfo& info = kParameterTable[index];
            out << (index > 0 ? " , " : "") << "[ lv2:symbol \"" << portSymbol(index)
                << "\" ; pset:value " << turtleNumber(portFromField(info, readField(info, record)))
                << " ]";
        }
        // record is a reference, so sizeof gives the size of the whole SynthProgram: 332 bytes
        // become 111 groups of four characters, 444 in all, the last one a padding sign.
        out << " ;\n  state:state [ <" << kLv2ProgramKey << "> \""
            << base64Text(&record, sizeof record) << "\"^^xsd:base64Binary ] .\n\n";
    }
    return out.str();
}

// Says just enough about the plug-in, the UI and the presets for a host to find them; seeAlso
// leads to the file with the rest. An empty uiBinary leaves the UI out.
std::string manifestTurtle(const std::vector<Preset>& presets, const std::string& binary,
                           const std::string& uiBinary) {
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << kLv2PluginUri << ">\n  a lv2:Plugin ;\n  lv2:binary <" << binary
        << "> ;\n  rdfs:seeAlso <TavornMicro.ttl> .\n\n";
    if (!uiBinary.empty())
        out << "<" << kLv2UiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << uiBinary
            << "> ;\n  rdfs:seeAlso <TavornMicro.ttl> .\n\n";
    for (size_t n = 0; n < presets.size(); ++n)
        out << "<" << presetUri(static_cast<int>(n)) << ">\n  a pset:Preset ;\n  lv2:appliesTo <"
            << kLv2PluginUri << "> ;\n  rdfs:seeAlso <presets.ttl> .\n\n";
    return out.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

int main(int argc, char** argv) {
    // argc counts the program's name, so four or five arguments pass. Wrong usage ends with 2, an
    // exception while reading or writing with 1.
    if (argc < 5 || argc > 6) {
        std::cerr << "usage: tavorn-lv2-turtle BUNDLE_DIR FACTORY_FXB FACTORY_BANK_TXT "
                     "PLUGIN_BINARY [UI_BINARY]\n";
        return 2;
    }
    try {
        const std::string bundle = argv[1];
        const std::vector<SynthProgram> bank = bankRecords(readFile(argv[2]), argv[2]);
        const int designed = designedPrograms(argv[3]);
        // The upper limit keeps bank[n] below inside the bank's kNumPrograms records.
        if (designed < 1 || designed > kNumPrograms)
            throw std::runtime_error(std::string(argv[3]) + " designs no programs");
        std::vector<Preset> presets;
        for (int n = 0; n < designed; ++n) {
            // strnlen stops at the first zero byte or after kLv2PresetNameChars, so a name without
            // a terminator is not read past that limit.
            std::string name(bank[n].name, strnlen(bank[n].name, kLv2PresetNameChars));
            presets.push_back({turtleString(name), &bank[n]});
        }
        SynthProgram defaults;
        // The UI's controller starts from the same default program, so the port defaults agree
        // with what the editor holds before the first port value or record arrives.
        setDefaultProgram(defaults, 1);
        const std::string uiBinary = argc == 6 ? argv[5] : "";
        writeText(bundle + "/manifest.ttl", manifestTurtle(presets, argv[4], uiBinary));
        writeText(bundle + "/TavornMicro.ttl", pluginTurtle(defaults, !uiBinary.empty()));
        writeText(bundle + "/presets.ttl", presetsTurtle(presets));
    } catch (const std::exception& error) {
        std::cerr << "tavorn-lv2-turtle: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
