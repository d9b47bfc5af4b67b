// Hosts hand the plug-in's name, vendor and product opcodes buffers as small as the limit (32 or
// 64 bytes) and sometimes keep other data right after them: these texts must write the text and
// its terminator and nothing more. Parameter texts keep their documented form, zero-padded to
// exactly 9 bytes.
#include <cstring>
#include <string>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/tavorn_checks.h"

namespace {

constexpr unsigned char kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

struct CWrittenText {
    std::string text;
    size_t lastWritten = 0; // one past the last byte that differs from the guard pattern
};

// Answers opcode into a buffer of size bytes followed by guard bytes, all set to kGuard.
CWrittenText writtenText(CPluginInstance& plugin, VstInt32 opcode, VstInt32 index, size_t size) {
    std::vector<unsigned char> buffer(size + kGuardBytes, kGuard);
    plugin.dispatch(opcode, index, 0, buffer.data());
    CWrittenText written;
    for (size_t k = 0; k < buffer.size(); ++k)
        if (buffer[k] != kGuard)
            written.lastWritten = k + 1;
    const void* end = std::memchr(buffer.data(), 0, buffer.size());
    if (end)
        written.text.assign(reinterpret_cast<const char*>(buffer.data()),
                            static_cast<const unsigned char*>(end) - buffer.data());
    return written;
}

} // namespace

void checkIdentityTexts(const CPluginLibrary& library, CCheckReport& report) {
    CHostCallback host;
    auto plugin = CPluginInstance::create(library, host);
    if (!report.check(plugin != nullptr, "instance for the identity texts"))
        return;
    plugin->start(44100.0f, 512);
    struct IdentityCase {
        VstInt32 opcode;
        size_t bufferSize;
        const char* expected;
    };
    const IdentityCase identities[] = {{effGetEffectName, kVstMaxEffectNameLen, "TavornMicro"},
                                       {effGetVendorString, kVstMaxVendorStrLen, "Brumek Software"},
                                       {effGetProductString, kVstMaxProductStrLen, "TavornMicro"}};
    for (const IdentityCase& c : identities) {
        const CWrittenText written = writtenText(*plugin, c.opcode, 0, c.bufferSize);
        const size_t wanted = std::strlen(c.expected) + 1;
        report.check(written.text == c.expected && written.lastWritten == wanted,
                     "text opcode " + std::to_string(c.opcode) + " in a " +
                         std::to_string(c.bufferSize) +
                         "-byte buffer writes only the text and its terminator",
                     "got \"" + written.text + "\", " + std::to_string(written.lastWritten) +
                         " bytes written, want " + std::to_string(wanted));
    }
    // A parameter name and a label (empty or not) fill all 9 bytes.
    const CWrittenText name = writtenText(*plugin, effGetParamName, 0, kVstMaxParamStrLen + 1);
    const CWrittenText label = writtenText(*plugin, effGetParamLabel, 63, kVstMaxParamStrLen + 1);
    report.check(name.lastWritten == kVstMaxParamStrLen + 1 &&
                     label.lastWritten == kVstMaxParamStrLen + 1,
                 "parameter texts stay zero-padded to 9 bytes",
                 std::to_string(name.lastWritten) + " and " + std::to_string(label.lastWritten) +
                     " bytes written");
    plugin->close();
}
