// Hands settings from any thread to the audio thread. Writers store the new values and then
// announce what changed; the audio thread takes every announced change at its next boundary
// (block start, after an event), in the order the changes were made, and is the only one that
// touches the units. Each kind of change keeps only its latest announcement: applying it once
// with the latest values leaves the units as applying every one in turn would.
#pragma once

#include "engine/engine_settings.h"

#include <atomic>
#include <cstdint>

enum class SettingsChange : int32_t {
    kValues,        // values the voice reads as it plays; nothing to hand to a unit
    kProgram,       // a program: the cutoff at once, every unit setting
    kFilterMode,    // the selected filter type's unit takes the mode
    kCutoff,        // the cutoff ramps toward a new value
    kGlideTime,     // the glide time in samples
    kArpStepLength, // the arpeggio step in samples
    kEnvelopeTimes, // both envelopes' times
    kLfoSpeed,      // one LFO setter each: a speed that a modulation slot drives stays
    kLfoWave,
    kLfoPulseWidth,
    kLfoTrigger,
};
constexpr int kNumSettingsChanges = 11;

class CSettingsExchange {
public:
    // --- Any thread ---
    EngineSettings& incoming() { return next; }
    const EngineSettings& incoming() const { return next; }
    // cutoff travels with kProgram and kCutoff, the value the change takes.
    void announce(SettingsChange change, float cutoff = 0.0f) {
        const auto kind = static_cast<int>(change);
        if (change == SettingsChange::kProgram)
            programCutoff.store(cutoff, std::memory_order_relaxed);
        else if (change == SettingsChange::kCutoff)
            cutoffTarget.store(cutoff, std::memory_order_relaxed);
        const uint32_t order = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        latest[kind].store(order, std::memory_order_release);
        published.fetch_add(1, std::memory_order_release);
    }

    // --- Audio thread ---
    // When anything was announced since the last call: copies the settings into active and
    // calls apply(change, cutoff) for each kind announced, oldest first. Returns whether it did.
    template <typename Apply> bool take(EngineSettings& active, Apply&& apply) {
        const uint32_t now = published.load(std::memory_order_acquire);
        if (now == seen)
            return false;
        seen = now;
        active = next;
        struct Pending {
            uint32_t order;
            int kind;
        };
        Pending pending[kNumSettingsChanges];
        int count = 0;
        for (int kind = 0; kind < kNumSettingsChanges; ++kind) {
            const uint32_t order = latest[kind].load(std::memory_order_acquire);
            if (order == applied[kind])
                continue;
            applied[kind] = order;
            int at = count++;
            for (; at > 0 && pending[at - 1].order > order; --at)
                pending[at] = pending[at - 1];
            pending[at] = {order, kind};
        }
        for (int k = 0; k < count; ++k) {
            const auto change = static_cast<SettingsChange>(pending[k].kind);
            const float cutoff =
                change == SettingsChange::kProgram  ? programCutoff.load(std::memory_order_relaxed)
                : change == SettingsChange::kCutoff ? cutoffTarget.load(std::memory_order_relaxed)
                                                    : 0.0f;
            apply(change, cutoff);
        }
        return true;
    }

private:
    EngineSettings next = {};
    std::atomic<uint32_t> counter{0};   // orders the announcements
    std::atomic<uint32_t> published{0}; // counts them, after each is in place
    std::atomic<uint32_t> latest[kNumSettingsChanges] = {};
    std::atomic<float> programCutoff{0.0f};
    std::atomic<float> cutoffTarget{0.0f};
    uint32_t seen = 0;                          // audio thread: published when last taken
    uint32_t applied[kNumSettingsChanges] = {}; // audio thread: latest order taken per kind
};
