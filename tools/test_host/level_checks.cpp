// NaN, infinite or huge levels and pans, from a host's automation or from a saved chunk, must
// never reach the output: a host's value is limited to 0..1 (NaN is ignored), and a loaded level
// that is not finite plays as 0 while the record keeps its bytes.
#include "tools/test_host/tavorn_checks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/signal_analysis.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr VstInt32 kBlock = 256;
constexpr long kFrames = 8192;
// Also the distance from one program to the next in a bank chunk.
constexpr size_t kRecordBytes = 332;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Byte offsets of the level and pan fields in a program record (the chunk format).
struct CLevelField {
    const char* name;
    size_t offset;
};
const CLevelField kLevelFields[] = {
    {"Volume", 64}, {"Panning", 68}, {"Volume 1", 168}, {"Volume 2", 192}, {"Volume 3", 216},
};

using Setup = std::function<void(CPluginInstance&)>;

// A fresh instance, set up by setup, playing one note; both channels, left then right.
std::vector<float> playAfter(const CPluginLibrary& library, const Setup& setup) {
    // Each run gets its own instance, so no voice or parameter left by an earlier run can colour
    // the comparison of two renders.
    CHostCallback host;
    auto plugin = CPluginInstance::create(library, host);
    if (!plugin)
        return {};
    plugin->start(kRate, kBlock);
    setup(*plugin);
    std::vector<float> left, right;
    // The note is released at frame 4096 of 8192, so the output covers both the held note and what
    // follows its release.
    plugin->render({{0, 0x90, 57, 100}, {kFrames / 2, 0x80, 57, 0}}, kFrames, kBlock, left, right);
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

std::string describe(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Checks a host's values in two ways: by comparing the program chunk after each setting, which
// covers all 64 parameters, and by comparing rendered audio for parameters 0 and 1.
void checkHostValues(const CPluginLibrary& library, CCheckReport& report) {
    CHostCallback host;
    auto plugin = CPluginInstance::create(library, host);
    if (!report.check(plugin != nullptr, "the entry point gives a record"))
        return;
    plugin->start(kRate, kBlock);

    // The whole record serves as the baseline, so a NaN that altered some other field would show
    // up too.
    const std::vector<unsigned char> before = plugin->getChunk(true);
    for (VstInt32 index = 0; index < 64; ++index)
        plugin->setParameter(index, kNaN);
    report.check(plugin->getChunk(true) == before, "a NaN from the host changes no parameter");

    // Every parameter takes a value beyond 0..1 as the nearer end of the range.
    const float beyond[] = {2.0f, 1e30f, 3.4e38f, kInfinity, -0.5f, -1e30f, -kInfinity};
    int unlimited = 0;
    std::string first;
    for (VstInt32 index = 0; index < 64; ++index) {
        for (float x : beyond) {
            plugin->setParameter(index, x);
            // The chunk is taken before the limit is set, since the next setParameter overwrites
            // the value under test. For 2.0 the record must equal the one that 1.0 leaves, and for
            // -0.5 the one that 0.0 leaves.
            const std::vector<unsigned char> given = plugin->getChunk(true);
            plugin->setParameter(index, x > 0.0f ? 1.0f : 0.0f);
            // The post-increment counts each mismatch but lets only the first one fill in the
            // message.
            if (plugin->getChunk(true) != given && unlimited++ == 0)
                first = "parameter " + std::to_string(index) + " at " + describe(x);
        }
    }
    report.check(unlimited == 0, "a host value beyond 0..1 acts as the end of the range it passes",
                 std::to_string(unlimited) + " cases differ, first " + first);

    for (VstInt32 index : {0, 1}) {
        for (float x : {kNaN, 1e30f, kInfinity, -1e30f}) {
            // NaN fails the comparison and gets 0 here, but that limit is not used: the reference
            // run below skips the second setting for NaN.
            const float limit = x > 0.0f ? 1.0f : 0.0f;
            // The 0.7 gives a known earlier value, different from both ends of the range. An
            // ignored NaN must leave it in force, while the other values must replace it.
            const auto hostile = playAfter(library, [&](CPluginInstance& p) {
                p.setParameter(index, 0.7f);
                p.setParameter(index, x);
            });
            const auto expected = playAfter(library, [&](CPluginInstance& p) {
                p.setParameter(index, 0.7f);
                if (!std::isnan(x))
                    p.setParameter(index, limit);
            });
            // Equality alone would accept two renders with the same infinities, so allFinite is
            // tested as well. The samples must match exactly, without a tolerance.
            report.check(allFinite(hostile) && hostile == expected,
                         std::string(index == 0 ? "Volume" : "Panning") + " set to " + describe(x) +
                             " plays as " + (std::isnan(x) ? "before" : describe(limit)));
        }
    }
}

// A level field of the current program set to value, through a single-program chunk.
std::vector<unsigned char> recordWith(CPluginInstance& plugin, size_t offset, float value) {
    std::vector<unsigned char> record = plugin.getChunk(true);
    // The size test keeps the copy inside the record; a chunk of another length is returned
    // unchanged.
    if (record.size() == kRecordBytes)
        std::memcpy(record.data() + offset, &value, sizeof value);
    return record;
}

// Loads each bad value by two routes, a single-program chunk and a bank, and compares each render
// with one made the same way with 0 in that field.
void checkLoadedLevels(const CPluginLibrary& library, CCheckReport& report) {
    for (const CLevelField& field : kLevelFields) {
        for (float value : {kNaN, kInfinity, -kInfinity}) {
            const std::string what =
                std::string("a loaded ") + field.name + " of " + describe(value);
            // Set inside the setup callback, before the note is rendered. It stays false if no
            // instance could be made, so the check on the bytes then fails.
            bool keptBytes = false;
            const auto hostile = playAfter(library, [&](CPluginInstance& p) {
                const auto record = recordWith(p, field.offset, value);
                p.setChunk(record, true);
                keptBytes = p.getChunk(true) == record;
            });
            // Only the field under test becomes 0; the other levels keep the values the instance
            // started with, so this render need not be silent.
            const auto silent = playAfter(library, [&](CPluginInstance& p) {
                p.setChunk(recordWith(p, field.offset, 0.0f), true);
            });
            report.check(keptBytes, what + " stays in the record byte for byte");
            report.check(allFinite(hostile) && hostile == silent, what + " plays as 0");

            // The same record in a bank, reached by a program change.
            const auto inBank = playAfter(library, [&](CPluginInstance& p) {
                std::vector<unsigned char> bank = p.getChunk(false);
                const auto record = recordWith(p, field.offset, value);
                // Overwrites program 3, which starts at byte 3 * 332 = 996, with a patched copy of
                // the current program.
                std::memcpy(bank.data() + 3 * kRecordBytes, record.data(), kRecordBytes);
                p.setChunk(bank, false);
                // The program change has to follow setChunk, so that it selects the record from
                // the bank just loaded.
                p.dispatch(effSetProgram, 0, 3);
            });
            // Takes the same route through bank and program change, so the two renders differ only
            // in the value of the field.
            const auto zeroInBank = playAfter(library, [&](CPluginInstance& p) {
                std::vector<unsigned char> bank = p.getChunk(false);
                const auto record = recordWith(p, field.offset, 0.0f);
                std::memcpy(bank.data() + 3 * kRecordBytes, record.data(), kRecordBytes);
                p.setChunk(bank, false);
                p.dispatch(effSetProgram, 0, 3);
            });
            report.check(allFinite(inBank) && inBank == zeroInBank,
                         what + " in a bank plays as 0 after a program change");
        }
    }
}

} // namespace

void checkHostileLevels(const CPluginLibrary& library, CCheckReport& report) {
    // Both checks create their own instances from the library, so neither relies on state the
    // other leaves behind.
    checkHostValues(library, report);
    checkLoadedLevels(library, report);
}
