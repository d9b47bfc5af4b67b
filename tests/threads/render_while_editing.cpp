// render-while-editing: the audio thread renders while two threads set parameters, one
// switches programs, renames them and loads chunks, and the user-interface thread opens, idles
// and closes the editor and drags its knobs.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "tests/threads/stress_session.h"
#include "tests/threads/watchdog.h"

namespace {

// Body of both parameter threads. The seed fixes the sequence of indices and values each one uses,
// though not how the threads interleave.
void setParameters(CStressInstance& synth, unsigned seed, std::atomic<bool>& stop,
                   std::atomic<long>& heartbeat, ChaosCounts& counts) {
    CRandom random(seed);
    char text[64];
    while (!stop.load()) {
        int index = random.below(synth.effect()->numParams);
        synth.setParameter(index, random.unit());
        // One change in four is followed by reads of the value and its display text, so reads also
        // run against the other threads' writes.
        if (random.below(4) == 0) {
            (void)synth.getParameter(index);
            std::memset(text, 0, sizeof(text));
            synth.dispatch(effGetParamDisplay, index, 0, text);
        }
        ++counts.parameterSets;
        ++heartbeat;
        if (random.below(16) == 0)
            std::this_thread::yield();
    }
}

// Programs and chunks, as a host's preset browser: program switches and names, and chunks of
// both sizes that a second instance (given random settings) hands out.
void switchPrograms(CStressInstance& synth, CStressInstance& donor, std::atomic<bool>& stop,
                    std::atomic<long>& heartbeat, ChaosCounts& counts) {
    CRandom random(29);
    char name[64];
    while (!stop.load()) {
        // Once the threads run, the donor is used by this thread alone, so its chunks differ from
        // round to round without any race on the donor itself.
        for (int k = 0; k < 4; ++k)
            donor.setParameter(random.below(donor.effect()->numParams), random.unit());
        // Six draws for five branches: 4 and 5 both fall to the default, so the read-only branch
        // comes up twice as often as each of the others.
        switch (random.below(6)) {
        case 0:
            synth.dispatch(effSetProgram, 0, random.below(synth.effect()->numPrograms));
            break;
        case 1:
            // The remainder keeps the name to at most ten characters, as in "Stress 999"; the same
            // buffer then receives the name read back.
            std::snprintf(name, sizeof(name), "Stress %u", random.next() % 1000);
            synth.dispatch(effSetProgramName, 0, 0, name);
            synth.dispatch(effGetProgramName, 0, 0, name);
            break;
        case 2:
            synth.loadChunk(donor.chunk(true), true);
            break;
        case 3:
            // A full chunk replaces the synth's state with the donor's, and the program switch
            // follows at once, while the other threads go on rendering and setting parameters.
            synth.loadChunk(donor.chunk(false), false);
            synth.dispatch(effSetProgram, 0, random.below(synth.effect()->numPrograms));
            break;
        case 4:
            // The synth's own state is taken and loaded back, so a change another thread makes
            // between the two calls may be overwritten.
            synth.loadChunk(synth.chunk(false), false);
            break;
        default:
            (void)synth.dispatch(effGetProgram);
            (void)synth.chunk(true);
            break;
        }
        ++counts.programOperations;
        ++heartbeat;
        sleepMs(1);
    }
}

} // namespace

// Starts the audio, parameter and program threads, then plays the user-interface thread itself
// until the time is up. Returns 1 when an instance is missing, a sample is non-finite, the editor
// never opened or no begin edit was counted.
int renderWhileEditing(VstPluginMainProc entry, const StressOptions& options) {
    CConcurrentHost host;
    std::unique_ptr<CStressInstance> synth(CStressInstance::create(entry, host));
    std::unique_ptr<CStressInstance> donor(CStressInstance::create(entry, host));
    if (!synth || !donor) {
        std::printf("the entry point gave no plug-in\n");
        return 1;
    }
    ChaosCounts counts;
    std::atomic<bool> stop{false};
    CWatchdog watchdog(kStallLimit);
    std::atomic<long>& uiBeat = watchdog.watch("user-interface");
    CNoteRenderer audio(*synth, watchdog, counts);
    // Each heartbeat is registered here, on the calling thread, before the thread that advances it
    // starts.
    std::thread parameters1(setParameters, std::ref(*synth), 101u, std::ref(stop),
                            std::ref(watchdog.watch("parameter 1")), std::ref(counts));
    std::thread parameters2(setParameters, std::ref(*synth), 202u, std::ref(stop),
                            std::ref(watchdog.watch("parameter 2")), std::ref(counts));
    std::thread programs(switchPrograms, std::ref(*synth), std::ref(*donor), std::ref(stop),
                         std::ref(watchdog.watch("program")), std::ref(counts));

    CEditorSession editor(*synth);
    CRandom random(7);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
    // One editor session is up to 40 rounds of 15 ms plus a 200 ms pause, so roughly 0.8 s, and
    // the editor is reopened many times in a run of several seconds.
    while (std::chrono::steady_clock::now() < end) {
        // A failed open ends the loop but not the function: the threads below must still be
        // stopped and joined.
        if (!editor.open())
            break;
        ++counts.editorOpens;
        for (int i = 0; i < 40 && std::chrono::steady_clock::now() < end; ++i) {
            // The drag of round 10 is followed by normal idling; the one of round 25 runs into the
            // pause below.
            if (i == 10 || i == 25)
                counts.drags += editor.drag();
            if (i == 25) { // the editor's own thread takes this drag
                auto resume = std::chrono::steady_clock::now() + kNoIdlePause;
                while (std::chrono::steady_clock::now() < resume) {
                    synth->setParameter(random.below(synth->effect()->numParams), random.unit());
                    // The beat must go on through the pause, since this thread is busy and not
                    // stuck.
                    ++uiBeat;
                    sleepMs(5);
                }
            }
            if (i % 5 == 0)
                synth->setParameter(random.below(synth->effect()->numParams), random.unit());
            editor.idle();
            ++uiBeat;
            sleepMs(kIdleIntervalMs);
        }
        editor.close();
        ++uiBeat;
        sleepMs(10);
    }
    bool hadEditor = counts.editorOpens > 0;
    // Does nothing when the loop has already closed the editor.
    editor.close();
    audio.stop();
    // The three threads share this flag, while the renderer has its own. All are joined before the
    // counts are read, so the report shows final numbers.
    stop = true;
    for (std::thread* t : {&parameters1, &parameters2, &programs})
        t->join();

    std::printf("%ld blocks, %ld parameter sets, %ld program and chunk operations, %ld editor "
                "opens, %ld drags (%ld begin edits, %ld automations)\n",
                counts.blocks.load(), counts.parameterSets.load(), counts.programOperations.load(),
                counts.editorOpens, counts.drags, host.beginEdits(), host.automations());
    bool ok = true;
    if (counts.nonFinite.load()) {
        std::printf("FAIL: %ld non-finite samples\n", counts.nonFinite.load());
        ok = false;
    }
    if (!hadEditor || host.beginEdits() == 0) {
        std::printf("FAIL: the editor did not open or no drag reached the plug-in\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
