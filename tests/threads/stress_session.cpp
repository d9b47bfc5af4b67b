/*
 * Supplies the audio thread of the scenarios and their sleep helper. The constructor registers a
 * heartbeat and starts a loop that renders blocks with a fixed schedule of MIDI events until
 * stop() sets a flag and joins.
 */
#include "tests/threads/stress_session.h"

#include <thread>

namespace {

constexpr unsigned char kControllers[] = {1, 5, 7, 8, 65, 75, 76, 80, 81, 82, 83, 123};

} // namespace

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

CNoteRenderer::CNoteRenderer(CStressInstance& synth, CWatchdog& watchdog, ChaosCounts& counts) {
    std::atomic<long>& heartbeat = watchdog.watch("audio");
    thread = std::thread([this, &synth, &heartbeat, &counts] { run(synth, heartbeat, counts); });
}

// May be called more than once: the destructor calls it again, and a thread already joined is
// skipped.
void CNoteRenderer::stop() {
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void CNoteRenderer::run(CStressInstance& synth, std::atomic<long>& heartbeat, ChaosCounts& counts) {
    CConcurrentHost::markAudioThread();
    CRandom random(11);
    CMidiEventList events(8);
    for (long block = 0; !stopping.load(); ++block) {
        events.clear();
        // Lengths run from 0 to 256 inclusive; for an empty block span becomes 1, because below(0)
        // would divide by zero, and events land at offset 0.
        int frames = random.below(CConcurrentHost::kBlockSize + 1);
        int span = frames > 0 ? frames : 1;
        if (block % 8 == 0)
            events.add(random.below(span), 0x90, (unsigned char)(36 + random.below(48)), 100);
        if (block % 8 == 5)
            events.add(random.below(span), 0x80, 60, 0);
        if (block % 4 == 1)
            events.add(random.below(span), 0xB0, kControllers[random.below(sizeof(kControllers))],
                       (unsigned char)random.below(128));
        if (block % 64 == 33)
            events.add(random.below(span), 0xC0, (unsigned char)random.below(128), 0);
        counts.nonFinite += synth.render(events, frames, block % 2 == 0);
        ++counts.blocks;
        ++heartbeat;
    }
}
