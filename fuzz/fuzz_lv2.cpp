// Fuzz target: the LV2 plug-in as a careless host drives it, in process: atom sequences with
// events of any type, size and frame (claimed sizes past the sequence's end among them), UI
// record requests, control port values of any bits, state restores of any key, type and size
// (with and without a worker schedule), saves, and blocks of 0 to 8192 frames. Every sample
// must be finite, every save must give a bank of the chunk's size.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "fuzz/fuzz_plugin.h"
#include "lv2/lv2_identity.h"
#include "lv2/tavorn_lv2.h"

namespace {

constexpr uint32_t kSequenceBytes = 65536;

// The few URIs the plug-in and this host use, mapped in order of first use.
struct CFuzzUrids {
    std::vector<std::string> uris;
    LV2_URID_Map map = {this, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                            auto& self = *static_cast<CFuzzUrids*>(handle);
                            for (size_t n = 0; n < self.uris.size(); ++n)
                                if (self.uris[n] == uri)
                                    return static_cast<LV2_URID>(n + 1);
                            self.uris.emplace_back(uri);
                            return static_cast<LV2_URID>(self.uris.size());
                        }};
    LV2_URID id(const char* uri) { return map.map(map.handle, uri); }
};

struct CRestoreInput {
    LV2_URID key;
    LV2_URID type;
    std::vector<uint8_t> bytes;
};

// Builds one block's event sequence from the input.
void fillSequence(CFuzzInput& input, CFuzzUrids& urids, std::vector<uint64_t>& buffer) {
    auto* head = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
    head->atom.type = input.byte() < 250 ? urids.id(LV2_ATOM__Sequence) : input.byte();
    head->atom.size = sizeof(LV2_Atom_Sequence_Body);
    head->body.unit = 0;
    head->body.pad = 0;
    const int count = input.byte() % 24;
    auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
    for (int n = 0; n < count; ++n) {
        const uint32_t at = sizeof(LV2_Atom) + head->atom.size;
        if (at + sizeof(LV2_Atom_Event) + 16 > kSequenceBytes)
            break;
        auto* event = reinterpret_cast<LV2_Atom_Event*>(bytes + at);
        const uint8_t timing = input.byte();
        event->time.frames =
            timing < 200 ? input.u16() % 8193 : static_cast<int64_t>(input.u32()) * (timing - 227);
        const uint8_t kind = input.byte();
        event->body.type = kind < 200   ? urids.id(LV2_MIDI__MidiEvent)
                           : kind < 220 ? urids.id(kLv2RecordRequest)
                                        : kind;
        const uint32_t size = input.byte() % 9;
        const std::vector<uint8_t> body = input.bytes(size);
        if (!body.empty())
            std::memcpy(event + 1, body.data(), body.size());
        // Now and then the last event claims more than the sequence holds.
        event->body.size = input.byte() < 248 ? static_cast<uint32_t>(body.size()) : input.u32();
        head->atom.size +=
            lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event) + body.size()));
    }
}

CRestoreInput restoreInput(CFuzzInput& input, CFuzzUrids& urids) {
    const LV2_URID keys[] = {urids.id(kLv2BankKey), urids.id(kLv2ProgramNumberKey),
                             urids.id(kLv2ProgramKey), urids.id(LV2_ATOM__Float)};
    const LV2_URID types[] = {urids.id(LV2_ATOM__Chunk), urids.id(LV2_ATOM__Int),
                              urids.id(LV2_ATOM__String), 0};
    CRestoreInput made;
    made.key = keys[input.byte() % 4];
    made.type = types[input.byte() % 4];
    const uint8_t length = input.byte();
    const size_t size = length < 80    ? kBankBytes
                        : length < 160 ? kProgramBytes
                        : length < 200 ? sizeof(int32_t)
                                       : input.u16();
    made.bytes.assign(size, 0);
    // The bytes of a real bank or record, mostly zero and a few from the input (the rest of a
    // record zero is a silent but valid program).
    const std::vector<uint8_t> head = input.bytes(size < 64 ? size : 64);
    if (!head.empty())
        std::memcpy(made.bytes.data(), head.data(), head.size());
    return made;
}

LV2_State_Status restore(CTavornLv2& plugin, const CRestoreInput& property, bool threaded) {
    const LV2_State_Retrieve_Function retrieve = [](LV2_State_Handle handle, uint32_t key,
                                                    size_t* size, uint32_t* type,
                                                    uint32_t* flags) -> const void* {
        const auto* self = static_cast<const CRestoreInput*>(handle);
        if (key != self->key)
            return nullptr;
        *size = self->bytes.size();
        *type = self->type;
        *flags = LV2_STATE_IS_POD;
        return self->bytes.data();
    };
    LV2_Worker_Schedule schedule = {nullptr, [](LV2_Worker_Schedule_Handle, uint32_t, const void*) {
                                        return LV2_WORKER_SUCCESS;
                                    }};
    return plugin.restore(retrieve, const_cast<CRestoreInput*>(&property),
                          threaded ? &schedule : nullptr);
}

void checkSave(CTavornLv2& plugin, CFuzzUrids& urids) {
    struct Saved {
        LV2_URID bankKey;
        size_t bankSize = 0;
    } saved{urids.id(kLv2BankKey)};
    const LV2_State_Store_Function store = [](LV2_State_Handle handle, uint32_t key, const void*,
                                              size_t size, uint32_t, uint32_t) -> LV2_State_Status {
        auto* self = static_cast<Saved*>(handle);
        if (key == self->bankKey)
            self->bankSize = size;
        return LV2_STATE_SUCCESS;
    };
    fuzzCheck(plugin.save(store, &saved) == LV2_STATE_SUCCESS && saved.bankSize == kBankBytes,
              "a save gives the bank");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzInput input(data, size);
    CFuzzUrids urids;
    // One rate: its table set outlives each instance in the cache, so an input costs no build.
    CTavornLv2 plugin(44100.0, urids.map);
    float controls[kNumParams] = {};
    for (uint32_t port = 0; port < kNumParams; ++port)
        plugin.connectPort(port, &controls[port]);
    std::vector<uint64_t> events(kSequenceBytes / sizeof(uint64_t), 0);
    std::vector<uint64_t> notify(kSequenceBytes / sizeof(uint64_t), 0);
    std::vector<float> left(CFuzzPlugin::kMaxBlock), right(CFuzzPlugin::kMaxBlock);
    plugin.connectPort(kLv2EventsPort, events.data());
    plugin.connectPort(kLv2LeftPort, left.data());
    plugin.connectPort(kLv2RightPort, right.data());
    plugin.connectPort(kLv2NotifyPort, notify.data());
    plugin.activate();
    for (int step = 0; step < 64 && !input.empty(); ++step) {
        const uint8_t op = input.byte();
        if (op < 150) {
            fillSequence(input, urids, events);
            auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
            out->atom.size = input.byte() < 240 ? kSequenceBytes - sizeof(LV2_Atom) : input.byte();
            const uint32_t frames = input.u16() % (CFuzzPlugin::kMaxBlock + 1);
            plugin.run(frames);
            for (uint32_t n = 0; n < frames; ++n)
                fuzzCheck(std::isfinite(left[n]) && std::isfinite(right[n]), "finite output");
            fuzzCheck(out->atom.size <= kSequenceBytes - sizeof(LV2_Atom),
                      "the notify sequence stays in its buffer");
        } else if (op < 210) {
            controls[input.byte() % kNumParams] = input.value() * 100.0f;
        } else if (op < 240) {
            restore(plugin, restoreInput(input, urids), input.byte() & 1);
        } else {
            checkSave(plugin, urids);
        }
    }
    plugin.deactivate();
    return 0;
}
