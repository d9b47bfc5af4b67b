// The real-time check: a host that drives a VST 2.4 plug-in binary on an audio thread of its own
// and counts what the plug-in's processReplacing, process, effProcessEvents and setParameter do
// that an audio thread must not: allocate, lock, sleep, call the OS (rt_interposer.h), and make
// any system call at all (syscall_counter.h). It runs the scenario once with the editor closed
// and once with it open in a window of ours, idled by this process's main thread as a host's
// user-interface thread would. Every count must be zero.
//
// Before that, positive controls show the counters see what they should: creating the instance
// (operator new inside the plug-in, statically linked, reaching malloc) must count allocations
// made from inside the plug-in binary, and a system call of the host's own must reach the
// kernel-level counter.
//
//   tavorn-realtime-check PLUGIN [--editor required|optional|none]
//                                [--syscall-filter required|optional]
//
// Exit status 0 when every count is zero and the controls and the requested parts ran.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/realtime/realtime_scenario.h"
#include "tests/realtime/rt_interposer.h"
#include "tests/realtime/syscall_counter.h"
#include "tools/editor_host/host_window.h"
#include "tools/host_common/plugin_library.h"

namespace {

constexpr float kSampleRate = 44100.0f;
constexpr unsigned kSeed = 20261222;
constexpr int kIdleIntervalMs = 15;
// With the editor open, the audio thread waits for an idle call every so many steps, so that
// the editor's idle work (taking the values set on the audio thread, drawing) runs in between.
constexpr size_t kStepsPerIdle = 20;

enum class Need { kRequired, kOptional, kNone };

struct Options {
    std::string plugin;
    Need editor = Need::kRequired;
    Need syscallFilter = Need::kRequired;
};

bool parseNeed(const char* text, Need& need) {
    if (std::strcmp(text, "required") == 0)
        need = Need::kRequired;
    else if (std::strcmp(text, "optional") == 0)
        need = Need::kOptional;
    else if (std::strcmp(text, "none") == 0)
        need = Need::kNone;
    else
        return false;
    return true;
}

bool parse(int argc, char** argv, Options& options) {
    if (argc < 2)
        return false;
    options.plugin = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        Need* need = std::strcmp(argv[i], "--editor") == 0           ? &options.editor
                     : std::strcmp(argv[i], "--syscall-filter") == 0 ? &options.syscallFilter
                                                                     : nullptr;
        if (!need || !parseNeed(argv[i + 1], *need))
            return false;
    }
    return argc % 2 == 0;
}

// The host's answers; nothing here allocates or locks, since the plug-in calls it from the audio
// thread too (automation from MIDI controllers).
std::atomic<long> automations{0};

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterAutomate:
        automations.fetch_add(1, std::memory_order_relaxed);
        return 0;
    case audioMasterGetSampleRate:
        return (VstIntPtr)kSampleRate;
    case audioMasterGetBlockSize:
        return CRealtimeScenario::kMaxBlock;
    default:
        return 0;
    }
}

// The phases the audio thread and the main (user-interface) thread step through together.
enum class Phase { kStarting, kEditorClosed, kOpenEditor, kEditorOpen, kCloseEditor, kDone };

struct Shared {
    std::atomic<Phase> phase{Phase::kStarting};
    std::atomic<AEffect*> effect{nullptr};
    std::atomic<bool> editorOpened{false};
    // Idle calls the user-interface thread has made with the editor open.
    std::atomic<long> idles{0};
};

// Both counters, around one call into the plug-in.
class CCounted {
public:
    explicit CCounted(CSyscallCounter& kernel) : kernel(kernel) {
        kernel.enter();
        rtprobe::arm();
    }
    ~CCounted() {
        rtprobe::disarm();
        kernel.leave();
    }

private:
    CSyscallCounter& kernel;
};

struct PartResult {
    explicit PartResult(const char* name) : name(name) {}
    const char* name;
    bool ran = false;
    unsigned long counts[rtprobe::kNumKinds] = {};
    unsigned long systemCalls = 0;
    std::vector<rtprobe::Hit> hits;
    // System call number and how often the kernel saw it.
    std::vector<std::pair<int, unsigned long>> numbers;
};

struct ControlResult {
    unsigned long allocations = 0;
    unsigned long allocationsFromPlugin = 0;
    unsigned long kernelCalls = 0;
};

class CAudioThread {
public:
    CAudioThread(VstPluginMainProc entry, Shared& shared, CSyscallCounter& kernel)
        : entry(entry), shared(shared), kernel(kernel) {}

    void run();

    std::string filterError;
    ControlResult control;
    PartResult closed{"editor closed"};
    PartResult open{"editor open"};
    bool created = false;
    bool allFinite = true;

private:
    void positiveControls(AEffect*& effect);
    void runScenario(AEffect* effect, PartResult& result, bool paced);
    void waitFor(Phase phase) {
        while (shared.phase.load() != phase)
            std::this_thread::yield();
    }

    VstPluginMainProc entry;
    Shared& shared;
    CSyscallCounter& kernel;
};

bool inPlugin(const void* address, const void* pluginBase) {
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fbase == pluginBase;
}

void CAudioThread::positiveControls(AEffect*& effect) {
    rtprobe::reset();
    {
        CCounted counted(kernel);
        effect = entry(hostCallback);
    }
    Dl_info entryInfo{};
    dladdr(reinterpret_cast<void*>(entry), &entryInfo);
    rtprobe::Hit hits[64];
    size_t n = rtprobe::firstHits(hits, 64);
    control.allocations = rtprobe::count(rtprobe::Kind::kAllocation);
    for (size_t i = 0; i < n; ++i)
        if (hits[i].kind == rtprobe::Kind::kAllocation &&
            inPlugin(hits[i].caller, entryInfo.dli_fbase))
            ++control.allocationsFromPlugin;
    kernel.reset();
    {
        CCounted counted(kernel);
        (void)getppid(); // a system call no interposed wrapper stands for
    }
    control.kernelCalls = kernel.count();
    rtprobe::reset();
}

void CAudioThread::run() {
    if (!kernel.watchThisThread())
        filterError = kernel.error();
    AEffect* effect = nullptr;
    positiveControls(effect);
    created = effect && effect->magic == kEffectMagic;
    if (!created) {
        shared.phase = Phase::kDone;
        return;
    }
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, kSampleRate);
    effect->dispatcher(effect, effSetBlockSize, 0, CRealtimeScenario::kMaxBlock, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    shared.effect = effect;

    shared.phase = Phase::kEditorClosed;
    runScenario(effect, closed, false);
    shared.phase = Phase::kOpenEditor;
    waitFor(Phase::kEditorOpen);
    if (shared.editorOpened)
        runScenario(effect, open, true);
    shared.phase = Phase::kCloseEditor;
    waitFor(Phase::kDone);
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void CAudioThread::runScenario(AEffect* effect, PartResult& result, bool paced) {
    CRealtimeScenario scenario(effect->numParams, kSeed);
    std::vector<float> left(CRealtimeScenario::kMaxBlock, 0.0f);
    std::vector<float> right(CRealtimeScenario::kMaxBlock, 0.0f);
    float* outputs[2] = {left.data(), right.data()};
    float* inputs[2] = {nullptr, nullptr};
    kernel.reset();
    rtprobe::reset();
    size_t stepNumber = 0;
    for (const CRealtimeStep& step : scenario.steps()) {
        if (paced && ++stepNumber % kStepsPerIdle == 0) {
            long idles = shared.idles.load();
            while (shared.idles.load() == idles)
                std::this_thread::yield();
        }
        switch (step.action) {
        case CRealtimeStep::Action::kEvents: {
            VstEvents* events = scenario.events(step.index);
            CCounted counted(kernel);
            effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0.0f);
            break;
        }
        case CRealtimeStep::Action::kParameter: {
            CCounted counted(kernel);
            effect->setParameter(effect, step.index, step.value);
            break;
        }
        case CRealtimeStep::Action::kReplacing: {
            CCounted counted(kernel);
            effect->processReplacing(effect, inputs, outputs, step.frames);
            break;
        }
        case CRealtimeStep::Action::kAccumulating: {
            CCounted counted(kernel);
            effect->process(effect, inputs, outputs, step.frames);
            break;
        }
        }
        if (step.action == CRealtimeStep::Action::kReplacing ||
            step.action == CRealtimeStep::Action::kAccumulating) {
            for (int k = 0; k < step.frames; ++k)
                if (!std::isfinite(left[k]) || !std::isfinite(right[k]))
                    allFinite = false;
            if (step.action == CRealtimeStep::Action::kAccumulating) {
                std::fill(left.begin(), left.end(), 0.0f);
                std::fill(right.begin(), right.end(), 0.0f);
            }
        }
    }
    result.ran = true;
    for (int k = 0; k < rtprobe::kNumKinds; ++k)
        result.counts[k] = rtprobe::count(static_cast<rtprobe::Kind>(k));
    rtprobe::Hit hits[64];
    size_t n = rtprobe::firstHits(hits, 64);
    result.hits.assign(hits, hits + n);
    result.systemCalls = kernel.count();
    for (int number = 0; number < CSyscallCounter::kMaxNumber; ++number)
        if (unsigned long times = kernel.countOf(number))
            result.numbers.emplace_back(number, times);
    std::printf("%s: %ld frames in %zu steps\n", result.name, scenario.frames(),
                scenario.steps().size());
}

// The main thread as the host's user-interface thread: opens the editor in a window of ours when
// asked, idles it while the audio thread runs, closes it when asked.
void runUserInterface(Shared& shared, Need editor) {
    while (shared.phase.load() != Phase::kOpenEditor && shared.phase.load() != Phase::kDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (shared.phase.load() == Phase::kDone)
        return;
    AEffect* effect = shared.effect;
    std::unique_ptr<CHostWindow> window;
    ERect* rect = nullptr;
    if (editor != Need::kNone && (effect->flags & effFlagsHasEditor) &&
        effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f) && rect)
        window.reset(CHostWindow::create(rect->right - rect->left, rect->bottom - rect->top));
    bool opened = window && effect->dispatcher(effect, effEditOpen, 0, 0, window->handle(), 0.0f);
    shared.editorOpened = opened;
    shared.phase = Phase::kEditorOpen;
    while (shared.phase.load() == Phase::kEditorOpen) {
        if (opened) {
            window->pump();
            effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
            shared.idles.fetch_add(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleIntervalMs));
    }
    if (opened)
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    window.reset();
    shared.phase = Phase::kDone;
}

void printHit(const rtprobe::Hit& hit, int times) {
    Dl_info info{};
    const char* module = "?";
    const char* symbol = nullptr;
    long offset = 0;
    if (dladdr(hit.caller, &info)) {
        module = info.dli_fname ? info.dli_fname : "?";
        symbol = info.dli_sname;
        offset = (long)((const char*)hit.caller - (const char*)info.dli_fbase);
    }
    std::printf("    %s: %s from %s+0x%lx%s%s (%d of the first hits)\n",
                rtprobe::kindName(hit.kind), hit.function, module, offset, symbol ? " near " : "",
                symbol ? symbol : "", times);
}

// One line per function and calling place among the first hits.
void printHits(const std::vector<rtprobe::Hit>& hits) {
    for (size_t i = 0; i < hits.size(); ++i) {
        bool seen = false;
        int times = 0;
        for (size_t j = 0; j < hits.size(); ++j) {
            bool same = hits[j].function == hits[i].function && hits[j].caller == hits[i].caller;
            seen = seen || (same && j < i);
            times += same;
        }
        if (!seen)
            printHit(hits[i], times);
    }
}

bool report(const PartResult& part, bool kernelCounted) {
    if (!part.ran)
        return true;
    unsigned long sum = part.systemCalls;
    std::printf("%s:", part.name);
    for (int k = 0; k < rtprobe::kNumKinds; ++k) {
        std::printf(" %s %lu,", rtprobe::kindName(static_cast<rtprobe::Kind>(k)), part.counts[k]);
        sum += part.counts[k];
    }
    if (kernelCounted)
        std::printf(" kernel-level system calls %lu\n", part.systemCalls);
    else
        std::printf(" kernel-level system calls not counted\n");
    printHits(part.hits);
    for (const auto& [number, times] : part.numbers)
        std::printf("    system call %d: %lu times\n", number, times);
    return sum == 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s PLUGIN [--editor required|optional|none] "
                     "[--syscall-filter required|optional]\n",
                     argv[0]);
        return 2;
    }
    CPluginLibrary library;
    if (!library.load(options.plugin)) {
        std::fprintf(stderr, "cannot load %s: %s\n", options.plugin.c_str(),
                     library.error().c_str());
        return 1;
    }
    Shared shared;
    CSyscallCounter kernel;
    CAudioThread audio(library.entry(), shared, kernel);
    std::thread audioThread([&audio] { audio.run(); });
    runUserInterface(shared, options.editor);
    audioThread.join();
    kernel.stop();

    bool ok = true;
    bool kernelCounted = audio.filterError.empty();
    if (!kernelCounted) {
        std::printf("system-call filter unavailable (%s): kernel-level calls not counted\n",
                    audio.filterError.c_str());
        ok = ok && options.syscallFilter != Need::kRequired;
    }
    if (!audio.created) {
        std::printf("the entry point gave no plug-in\n");
        return 1;
    }
    std::printf("control: creating the instance made %lu allocations, %lu of them from inside "
                "the plug-in binary\n",
                audio.control.allocations, audio.control.allocationsFromPlugin);
    if (audio.control.allocationsFromPlugin == 0) {
        std::printf("FAIL: the interposer does not see the plug-in's allocations\n");
        ok = false;
    }
    if (kernelCounted) {
        std::printf("control: one system call of the host counted %lu times at the kernel\n",
                    audio.control.kernelCalls);
        if (audio.control.kernelCalls != 1) {
            std::printf("FAIL: the system-call counter does not see this thread's calls\n");
            ok = false;
        }
    }
    ok = report(audio.closed, kernelCounted) && ok;
    if (audio.open.ran) {
        ok = report(audio.open, kernelCounted) && ok;
    } else if (options.editor != Need::kNone) {
        std::printf("editor open: not run (no editor window could be opened)\n");
        ok = ok && options.editor != Need::kRequired;
    }
    std::printf("automations reported from the audio thread: %ld\n", automations.load());
    if (!audio.allFinite) {
        std::printf("FAIL: a rendered sample is not finite\n");
        ok = false;
    }
    std::printf("%s\n", ok ? "real-time check passed" : "real-time check FAILED");
    return ok ? 0 : 1;
}
