// Hosts restore a project's parameters before they switch processing on: a Cutoff set then must
// be the cutoff that sounds from the first note, as if the program had held it all along.
#include "tools/test_host/tavorn_checks.h"

#include <cstring>
#include <vector>

#include "tools/host_common/plugin_instance.h"

namespace {

constexpr VstInt32 kCutoff = 6;
constexpr size_t kFilterTypeOffset = 88; // the record's filter type field
constexpr int32_t kMoog = 2;

// The default program with the Moog filter, so the cutoff is heard.
std::vector<unsigned char> moogProgram(CPluginInstance& plugin) {
    std::vector<unsigned char> record = plugin.getChunk(true);
    if (record.size() > kFilterTypeOffset + sizeof(kMoog))
        std::memcpy(record.data() + kFilterTypeOffset, &kMoog, sizeof(kMoog));
    return record;
}

std::vector<float> playNote(CPluginInstance& plugin) {
    plugin.start(44100.0f, 256);
    std::vector<float> left, right;
    plugin.render({{0, 0x90, 48, 100}}, 4096, 256, left, right);
    return left;
}

} // namespace

void checkCutoffSetBeforeResume(const CPluginLibrary& library, CCheckReport& report) {
    CHostCallback hostA, hostB;
    auto restored = CPluginInstance::create(library, hostA);
    auto loaded = CPluginInstance::create(library, hostB);
    if (!report.check(restored && loaded, "a 2.4 host gets two instances"))
        return;
    // One host restores the program, then the cutoff, before resume; the other loads the record
    // that results, which applies its cutoff at once.
    restored->setChunk(moogProgram(*restored), true);
    restored->setParameter(kCutoff, 0.02f);
    loaded->setChunk(restored->getChunk(true), true);
    const std::vector<float> first = playNote(*restored);
    const std::vector<float> second = playNote(*loaded);
    report.check(!first.empty() && first == second,
                 "a cutoff set before resume sounds from the first note");
    restored->close();
    loaded->close();
}
