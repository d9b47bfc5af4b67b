// Fuzz target: MIDI event lists as hosts send them, with any status and data bytes, any frame
// offsets, sizes and counts, system-exclusive and unknown event types, and blocks of 0 to 8192
// frames in either process call. The program stays in range throughout, so every block is held
// to the output bound.
#include "fuzz/fuzz_plugin.h"

#include <cstring>

namespace {

constexpr size_t kSlotBytes = 64; // room for the largest event, VstMidiSysexEvent
constexpr int kMostEvents = 4096;

// One event into its slot: mostly MIDI, sometimes system exclusive or a type nobody knows.
void fillEvent(CFuzzInput& input, unsigned char* slot, VstInt32 frames, std::vector<char>& sysex) {
    VstEvent* event = reinterpret_cast<VstEvent*>(slot);
    const uint8_t kind = input.byte();
    event->type = kind < 224 ? kVstMidiType : (kind < 240 ? kVstSysExType : kind % 16);
    event->byteSize = kind & 1 ? static_cast<VstInt32>(input.u32()) : 24;
    const uint8_t timing = input.byte();
    event->deltaFrames = timing < 224 ? static_cast<VstInt32>(input.u16() % (frames + 1))
                                      : static_cast<VstInt32>(input.u32());
    if (event->type == kVstSysExType) {
        auto* dump = reinterpret_cast<VstMidiSysexEvent*>(slot);
        dump->dumpBytes = static_cast<VstInt32>(sysex.size());
        dump->sysexDump = sysex.data();
        return;
    }
    auto* midi = reinterpret_cast<VstMidiEvent*>(slot);
    midi->noteLength = static_cast<VstInt32>(input.u32());
    midi->midiData[0] = static_cast<char>(input.byte());
    midi->midiData[1] = static_cast<char>(input.byte());
    midi->midiData[2] = static_cast<char>(input.byte());
    midi->midiData[3] = static_cast<char>(input.byte());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzInput input(data, size);
    CFuzzPlugin plugin;
    std::vector<char> sysex = {static_cast<char>(0xF0), 0x7E, 0x7F, 0x09, 0x01,
                               static_cast<char>(0xF7)};
    for (int block = 0; block < 64 && !input.empty(); ++block) {
        const VstInt32 frames = input.u16() % (CFuzzPlugin::kMaxBlock + 1);
        const uint8_t countByte = input.byte();
        const int count = countByte < 250 ? countByte % 16 : input.u16() % (kMostEvents + 1);
        std::vector<uint64_t> slots((count * kSlotBytes) / sizeof(uint64_t) + 1, 0);
        std::vector<uint8_t> list(sizeof(VstEvents) + count * sizeof(VstEvent*), 0);
        auto* header = reinterpret_cast<VstEvents*>(list.data());
        header->numEvents = count;
        // The list runs past the two pointers the structure declares, as every host's does.
        VstEvent** pointers = header->events;
        auto* storage = reinterpret_cast<unsigned char*>(slots.data());
        for (int n = 0; n < count; ++n) {
            // Past the end of the input the remaining events repeat the last one read.
            unsigned char* slot = storage + n * kSlotBytes;
            if (input.empty() && n > 0)
                std::memcpy(slot, slot - kSlotBytes, kSlotBytes);
            else
                fillEvent(input, slot, frames, sysex);
            pointers[n] = reinterpret_cast<VstEvent*>(slot);
        }
        plugin.dispatch(effProcessEvents, 0, 0, header);
        plugin.render(frames, (countByte & 0x80) == 0, true);
    }
    checkSaneProgramAfterwards(plugin);
    return 0;
}
