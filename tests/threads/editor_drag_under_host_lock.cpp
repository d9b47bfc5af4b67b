// editor-drag-under-host-lock: the host's user-interface thread holds its own lock while it calls
// setParameter, and takes it for begin/end edit and automation, while the editor's thread
// handles drags.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "tests/threads/stress_session.h"
#include "tests/threads/watchdog.h"

// Runs on the user-interface thread: each round idles the editor, sends a drag, then changes
// parameters under the host's lock without idling. Returns 1 when setup fails, a sample is
// non-finite or no begin edit was counted.
int editorDragUnderHostLock(VstPluginMainProc entry, const StressOptions& options) {
    CConcurrentHost host;
    std::unique_ptr<CStressInstance> synth(CStressInstance::create(entry, host));
    if (!synth) {
        std::printf("the entry point gave no plug-in\n");
        return 1;
    }
    CEditorSession editor(*synth);
    if (!editor.open()) {
        std::printf("FAIL: the editor did not open\n");
        return 1;
    }
    ChaosCounts counts;
    CWatchdog watchdog(kStallLimit);
    std::atomic<long>& uiBeat = watchdog.watch("user-interface");
    // Rendering starts here. Declared after synth, watchdog and counts, so its destructor joins
    // the thread before anything that thread refers to goes away.
    CNoteRenderer audio(*synth, watchdog, counts);
    CRandom random(99);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 5; ++i) {
            editor.idle();
            ++uiBeat;
            sleepMs(kIdleIntervalMs);
        }
        counts.drags += editor.drag();
        // The host stops idling for a while and works on its model under its lock.
        auto resume = std::chrono::steady_clock::now() + kNoIdlePause;
        while (std::chrono::steady_clock::now() < resume) {
            {
                // Held through the call and 2 ms more, then released for 1 ms, so that callbacks
                // waiting on this lock get a turn.
                std::lock_guard<std::mutex> guard(host.lock());
                synth->setParameter(random.below(synth->effect()->numParams), random.unit());
                sleepMs(2);
            }
            ++uiBeat;
            sleepMs(1);
        }
    }
    // About 150 ms of further idling gives events left from the last drag a chance to be handled
    // before the editor closes.
    for (int i = 0; i < 10; ++i) {
        editor.idle();
        sleepMs(kIdleIntervalMs);
    }
    editor.close();
    audio.stop();
    std::printf("%ld blocks, %ld drags (%ld begin edits, %ld end edits, %ld automations)\n",
                counts.blocks.load(), counts.drags, host.beginEdits(), host.endEdits(),
                host.automations());
    bool ok = true;
    if (counts.nonFinite.load()) {
        std::printf("FAIL: %ld non-finite samples\n", counts.nonFinite.load());
        ok = false;
    }
    // drag() returns true once its events are sent, so only the host's count shows that the
    // plug-in acted on one.
    if (host.beginEdits() == 0) {
        std::printf("FAIL: no drag reached the plug-in\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
