// The answers the instrument itself gives where a host asks outside its ranges: the VST 2.4
// layer passes every index on, so a parameter index outside 0..63 gets the instrument's own
// texts, and a program number outside 0..127 gets a refusal that writes nothing.
#include "tools/test_host/tavorn_checks.h"

#include <cstring>
#include <string>
#include <vector>

#include "tools/host_common/plugin_instance.h"

namespace {

constexpr char kUntouched = 0x55;

// The text an opcode writes into a buffer of 64 bytes that start as kUntouched, up to its end.
std::string answered(CPluginInstance& plugin, VstInt32 opcode, VstInt32 index,
                     std::vector<char>& buffer) {
    buffer.assign(64, kUntouched);
    plugin.dispatch(opcode, index, 0, buffer.data());
    const void* end = std::memchr(buffer.data(), 0, buffer.size());
    return end ? std::string(buffer.data()) : std::string("(no terminator)");
}

} // namespace

void checkInstrumentAnswers(const CPluginLibrary& library, CCheckReport& report) {
    CHostCallback host;
    auto plugin = CPluginInstance::create(library, host);
    if (!report.check(plugin != nullptr, "a 2.4 host gets the plug-in"))
        return;
    plugin->start(44100.0f, 256);
    std::vector<char> buffer;
    for (VstInt32 index : {-1, 64, 100000}) {
        const std::string at = " of parameter " + std::to_string(index);
        const std::string name = answered(*plugin, effGetParamName, index, buffer);
        report.check(name == "Unknown", "the name" + at + " is \"Unknown\"",
                     "got \"" + name + "\"");
        const std::string display = answered(*plugin, effGetParamDisplay, index, buffer);
        report.check(display == "Unknown", "the display" + at + " is \"Unknown\"",
                     "got \"" + display + "\"");
        const std::string label = answered(*plugin, effGetParamLabel, index, buffer);
        report.check(label.empty(), "the label" + at + " is empty", "got \"" + label + "\"");
    }
    buffer.assign(64, kUntouched);
    const VstIntPtr answer = plugin->dispatch(effGetProgramNameIndexed, 128, 0, buffer.data());
    bool untouched = true;
    for (char byte : buffer)
        untouched = untouched && byte == kUntouched;
    report.check(answer == 0 && untouched,
                 "the indexed name of program 128 is refused and writes nothing",
                 "answer " + std::to_string((long long)answer));
    plugin->close();
}
