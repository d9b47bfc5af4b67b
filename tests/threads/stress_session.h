// What the thread stress scenarios share: their options, a seeded random source for each
// thread, the user-interface thread's editor in a window of ours, and the audio thread that
// plays notes, controllers and program changes.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/threads/concurrent_host.h"
#include "tests/threads/editor_pointer.h"
#include "tests/threads/watchdog.h"
#include "tools/editor_host/host_window.h"

struct StressOptions {
    std::string plugin;
    std::string scenario;
    double seconds = 6;
    int trials = 400;
};

// The scenarios; each returns the process's exit status.
int renderWhileEditing(VstPluginMainProc entry, const StressOptions& options);
int parameterFromUiThread(VstPluginMainProc entry, const StressOptions& options);
int editorDragUnderHostLock(VstPluginMainProc entry, const StressOptions& options);

// Under ThreadSanitizer everything runs several times slower; a thread that has not moved for
// this long is stuck.
constexpr std::chrono::seconds kStallLimit{10};
constexpr int kIdleIntervalMs = 15;
// A host that has not idled for longer than this leaves the editor's events to its thread.
constexpr std::chrono::milliseconds kNoIdlePause{200};

// xorshift32, one per thread.
class CRandom {
public:
    explicit CRandom(unsigned seed) : state(seed ? seed : 1) {}
    unsigned next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return (int)(next() % (unsigned)n); }
    float unit() { return (float)(next() % 100001) / 100000.0f; }
    float between(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    unsigned state;
};

void sleepMs(int ms);

// The Panning knob's centre in the editor window, and how far a drag moves it.
constexpr int kKnobX = 332;
constexpr int kKnobY = 64;
constexpr int kDragPixels = -20;

// The user-interface thread's editor: a window of ours with the plug-in's editor inside it.
class CEditorSession {
public:
    explicit CEditorSession(CStressInstance& instance) : instance(instance) {
        ERect* rect = nullptr;
        if ((instance.effect()->flags & effFlagsHasEditor) &&
            instance.dispatch(effEditGetRect, 0, 0, &rect) && rect)
            window.reset(CHostWindow::create(rect->right - rect->left, rect->bottom - rect->top));
        pointer.reset(CEditorPointer::create());
    }
    ~CEditorSession() { close(); }

    bool open() {
        if (!opened && window)
            opened = instance.dispatch(effEditOpen, 0, 0, window->handle()) != 0;
        return opened;
    }
    void close() {
        if (opened)
            instance.dispatch(effEditClose);
        opened = false;
    }
    void idle() {
        if (window)
            window->pump();
        if (opened)
            instance.dispatch(effEditIdle);
    }
    bool drag() {
        return opened && pointer &&
               pointer->drag((Window)(uintptr_t)window->handle(), kKnobX, kKnobY, kDragPixels);
    }
    bool isOpen() const { return opened; }

private:
    CStressInstance& instance;
    std::unique_ptr<CHostWindow> window;
    std::unique_ptr<CEditorPointer> pointer;
    bool opened = false;
};

// What a scenario's threads did, for its report and its checks.
struct ChaosCounts {
    std::atomic<long> blocks{0};
    std::atomic<long> nonFinite{0};
    std::atomic<long> parameterSets{0};
    std::atomic<long> programOperations{0};
    long editorOpens = 0;
    long drags = 0;
};

// The audio thread of two scenarios, from construction to stop(): blocks of random length with
// notes, every controller the instrument answers and now and then a program change, each sample
// checked to be finite, under the watchdog.
class CNoteRenderer {
public:
    CNoteRenderer(CStressInstance& synth, CWatchdog& watchdog, ChaosCounts& counts);
    ~CNoteRenderer() { stop(); }
    CNoteRenderer(const CNoteRenderer&) = delete;
    CNoteRenderer& operator=(const CNoteRenderer&) = delete;

    void stop();

private:
    void run(CStressInstance& synth, std::atomic<long>& heartbeat, ChaosCounts& counts);

    std::atomic<bool> stopping{false};
    std::thread thread;
};
