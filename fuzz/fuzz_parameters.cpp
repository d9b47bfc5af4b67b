// Fuzz target: sequences of parameter changes and readings, program changes, opcodes of any
// number with any index, value and option, process switching and blocks with notes, as a host's
// automation and user interface send them. Host values are limited to 0..1, so the program stays
// in range and every block is held to the output bound.
#include "fuzz/fuzz_plugin.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace {

constexpr size_t kScratchBytes = 4096;

// Sample rates a host may ask for, hostile ones among them. A fixed list: every new rate builds
// a table set of several megabytes, which would make each input slow.
const float kRates[] = {44100.0f,
                        48000.0f,
                        96000.0f,
                        192000.0f,
                        22050.0f,
                        8000.0f,
                        1e9f,
                        0.0f,
                        -44100.0f,
                        std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()};

VstInt32 anyIndex(CFuzzInput& input) {
    const uint8_t kind = input.byte();
    return kind < 240 ? kind % 64 : static_cast<VstInt32>(input.u32());
}

// Any opcode but the ones whose pointer must be a structure of the host's (events, chunks,
// which the other targets cover) and effClose, after which the record is gone.
void anyOpcode(CFuzzInput& input, CFuzzPlugin& plugin) {
    static char scratch[kScratchBytes + 1];
    VstInt32 opcode = input.byte();
    if (opcode == effClose || opcode == effProcessEvents || opcode == effSetChunk)
        opcode = effGetProgram;
    const VstInt32 index = anyIndex(input);
    const VstIntPtr value = static_cast<VstInt32>(input.u32());
    float opt = input.value();
    if (opcode == effSetSampleRate)
        opt = kRates[input.byte() % std::size(kRates)];
    const std::vector<uint8_t> text = input.bytes(input.byte() % 64);
    std::memset(scratch, 0, sizeof scratch);
    if (!text.empty())
        std::memcpy(scratch, text.data(), text.size());
    plugin.dispatch(opcode, index, value, input.byte() & 1 ? scratch : nullptr, opt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzInput input(data, size);
    CFuzzPlugin plugin;
    char text[kScratchBytes];
    for (int step = 0; step < 256 && !input.empty(); ++step) {
        switch (input.byte() % 8) {
        case 0:
        case 1: {
            const VstInt32 index = anyIndex(input);
            plugin.setParameter(index, input.value());
            break;
        }
        case 2: {
            const VstInt32 index = anyIndex(input);
            plugin.getParameter(index);
            plugin.dispatch(effGetParamDisplay, index, 0, text);
            break;
        }
        case 3: {
            const uint8_t kind = input.byte();
            plugin.dispatch(effSetProgram, 0,
                            kind < 200 ? kind % 128 : static_cast<VstInt32>(input.u32()));
            break;
        }
        case 4:
            anyOpcode(input, plugin);
            break;
        case 5: {
            const uint8_t kind = input.byte();
            const VstInt32 frames =
                kind < 200 ? kind * 4 : input.u16() % (CFuzzPlugin::kMaxBlock + 1);
            plugin.render(frames, (kind & 1) == 0, true);
            break;
        }
        case 6: {
            const int key = input.byte() % 128;
            if (input.byte() & 1)
                plugin.noteOn(key, input.byte() % 128);
            else
                plugin.noteOff(key);
            break;
        }
        case 7: {
            // A host that keeps the state and hands it straight back.
            const bool isPreset = input.byte() & 1;
            plugin.setChunk(plugin.getChunk(isPreset), isPreset);
            break;
        }
        }
    }
    checkSaneProgramAfterwards(plugin);
    return 0;
}
