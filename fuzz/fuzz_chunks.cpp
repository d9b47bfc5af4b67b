// Fuzz target: state chunks of both sizes and of any size, loaded as a host restores a project
// (a program, or a bank followed by a program change), each followed by notes. The input is a
// sequence of loads; each one either patches values into the plug-in's own chunk or brings raw
// bytes.
#include "fuzz/fuzz_plugin.h"

#include <cstring>

namespace {

constexpr size_t kProgramBytes = 332;
constexpr size_t kBankBytes = 128 * kProgramBytes;
constexpr size_t kLargestOddSize = 45000;

std::vector<uint8_t> chunkFrom(CFuzzInput& input, CFuzzPlugin& plugin, size_t size, bool patch) {
    if (patch) {
        std::vector<uint8_t> chunk = plugin.getChunk(size == kProgramBytes);
        chunk.resize(size, 0);
        const int patches = input.byte() % 32;
        for (int n = 0; n < patches && size >= 4; ++n) {
            const size_t at = (input.u16() % (size / 4)) * 4;
            const float value = input.value();
            std::memcpy(chunk.data() + at, &value, sizeof value);
        }
        return chunk;
    }
    // Raw bytes, repeated to fill the chunk.
    const std::vector<uint8_t> raw = input.bytes(input.u16() % 1024 + 1);
    std::vector<uint8_t> chunk(size, 0);
    for (size_t i = 0; i < size && !raw.empty(); ++i)
        chunk[i] = raw[i % raw.size()];
    return chunk;
}

// A few blocks of a note; the bound holds only for a program whose values are all in range.
void playNote(CFuzzInput& input, CFuzzPlugin& plugin, bool bounded) {
    const int key = input.byte() % 128;
    plugin.noteOn(key, input.byte() % 127 + 1);
    const int blocks = input.byte() % 4 + 1;
    for (int b = 0; b < blocks; ++b)
        plugin.render(input.u16() % (CFuzzPlugin::kMaxBlock + 1), input.byte() & 1, bounded);
    plugin.noteOff(key);
    plugin.render(512, true, bounded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzInput input(data, size);
    CFuzzPlugin plugin;
    for (int load = 0; load < 8 && !input.empty(); ++load) {
        const uint8_t kind = input.byte();
        const bool isPreset = (kind & 1) != 0;
        const bool patch = (kind & 2) != 0;
        size_t chunkSize = isPreset ? kProgramBytes : kBankBytes;
        if ((kind & 0x0C) == 0x0C)
            chunkSize = input.u16() % kLargestOddSize;
        else if ((kind & 0x0C) == 0x08)
            chunkSize = (isPreset ? kProgramBytes : kBankBytes) + (kind & 0x10 ? 1 : -1);
        const std::vector<uint8_t> chunk = chunkFrom(input, plugin, chunkSize, patch);
        const size_t expected = isPreset ? kProgramBytes : kBankBytes;
        const VstIntPtr taken = plugin.setChunk(chunk, isPreset);
        fuzzCheck(taken == (chunkSize == expected ? static_cast<VstIntPtr>(expected) : 0),
                  "a chunk is taken exactly when it has its kind's size");
        if (!isPreset && (kind & 0x20) != 0)
            plugin.dispatch(effSetProgram, 0, input.byte() % 128);
        playNote(input, plugin, false);
        // The bound is the in-range program's own: processing switched off and on again resets
        // the filters, which a program outside every range may have left anywhere within the
        // units' own bound (which the volume multiplies beyond this one).
        plugin.bringProgramIntoRange();
        plugin.dispatch(effMainsChanged, 0, 0);
        plugin.dispatch(effMainsChanged, 0, 1);
        playNote(input, plugin, true);
    }
    checkSaneProgramAfterwards(plugin);
    return 0;
}
