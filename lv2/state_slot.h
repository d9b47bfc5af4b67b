// Hands a restored state from the thread that restores it to the audio thread, without a lock:
// the restoring thread fills the slot and marks it ready, the audio thread takes it between two
// runs. A slot that is ready can be filled again until the audio thread begins to take it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "plugin/synth_program.h"

struct RestoredState {
    bool hasBank = false;
    bool hasProgram = false;    // one record for the current program
    int32_t programNumber = -1; // -1: keep the current program
    SynthProgram bank[kNumPrograms];
    SynthProgram program;
};

class CStateSlot {
public:
    // --- Restoring thread ---
    // Waits only while the audio thread copies an earlier state out, which takes microseconds.
    void fill(const RestoredState& restored) {
        for (;;) {
            Status expected = Status::kEmpty;
            if (status.compare_exchange_weak(expected, Status::kFilling) ||
                (expected == Status::kReady &&
                 status.compare_exchange_weak(expected, Status::kFilling)))
                break;
            std::this_thread::yield();
        }
        std::memcpy(&state, &restored, sizeof state);
        status.store(Status::kReady, std::memory_order_release);
    }

    // Returns once the audio thread is not copying a state out (a save waits for that, so that
    // it does not read a bank half loaded).
    void waitWhileTaken() const {
        while (status.load(std::memory_order_acquire) == Status::kTaking)
            std::this_thread::yield();
    }

    // A copy of the waiting state, for saving before the audio thread took it; false if none.
    bool peek(RestoredState& copy) {
        Status expected = Status::kReady;
        if (!status.compare_exchange_strong(expected, Status::kFilling))
            return false;
        std::memcpy(&copy, &state, sizeof copy);
        status.store(Status::kReady, std::memory_order_release);
        return true;
    }

    // --- Audio thread ---
    // The waiting state, or nullptr; release() after using it.
    const RestoredState* take() {
        Status expected = Status::kReady;
        if (!status.compare_exchange_strong(expected, Status::kTaking, std::memory_order_acquire))
            return nullptr;
        return &state;
    }
    void release() { status.store(Status::kEmpty, std::memory_order_release); }

private:
    enum class Status : uint8_t { kEmpty, kFilling, kReady, kTaking };
    std::atomic<Status> status{Status::kEmpty};
    RestoredState state;
};
