// The thread stress test: a VST 2.4 plug-in binary (built with ThreadSanitizer) driven from
// several threads at once, as hosts drive it. Three scenarios, one per run:
//
//   render-while-editing     the audio thread renders notes, controllers and program changes
//                            while two threads set parameters, one switches programs, renames
//                            them and loads program and bank chunks, and the user-interface
//                            thread opens, idles and closes the editor and drags its knobs (the
//                            editor's own thread handles some drags while the host does not
//                            idle). No sample may be non-finite.
//   parameter-from-ui-thread the user-interface thread sets a parameter (or loads a program
//                            chunk) with the editor open while two instances render in lockstep;
//                            the audio thread does the same to the second instance at its next
//                            block. After the
//                            dust settles both must sound the same and report the same values:
//                            a change lost to the audio thread shows as a difference.
//   editor-drag-under-host-lock  the host's user-interface thread holds its own lock while it
//                            calls setParameter, and takes it for begin/end edit and
//                            automation, while the editor's thread handles drags.
//
// A watchdog ends the run when a thread stops making progress (a deadlock).
//
//   tavorn-thread-stress PLUGIN SCENARIO [--seconds S] [--trials N]
#include <algorithm>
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

#include "tests/threads/concurrent_host.h"
#include "tests/threads/editor_pointer.h"
#include "tests/threads/watchdog.h"
#include "tools/editor_host/host_window.h"

namespace {

using namespace std::chrono_literals;

// Under ThreadSanitizer everything runs several times slower; a thread that has not moved for
// this long is stuck.
constexpr auto kStallLimit = 10s;
constexpr int kIdleIntervalMs = 15;
// The Panning knob's centre in the editor window.
constexpr int kKnobX = 332;
constexpr int kKnobY = 64;
constexpr int kDragPixels = -20;
// A host that has not idled for longer than this leaves the editor's events to its thread.
constexpr auto kNoIdlePause = 200ms;

constexpr unsigned char kControllers[] = {1, 5, 7, 8, 65, 75, 76, 80, 81, 82, 83, 123};

struct Options {
    std::string plugin;
    std::string scenario;
    double seconds = 6;
    int trials = 400;
};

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

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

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

// --- render-while-editing ---

struct ChaosCounts {
    std::atomic<long> blocks{0};
    std::atomic<long> nonFinite{0};
    std::atomic<long> parameterSets{0};
    std::atomic<long> programOperations{0};
    long editorOpens = 0;
    long drags = 0;
};

void renderNotesAndControllers(CStressInstance& synth, std::atomic<bool>& stop,
                               std::atomic<long>& heartbeat, ChaosCounts& counts) {
    CConcurrentHost::markAudioThread();
    CRandom random(11);
    CMidiEventList events(8);
    for (long block = 0; !stop.load(); ++block) {
        events.clear();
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

void setParameters(CStressInstance& synth, unsigned seed, std::atomic<bool>& stop,
                   std::atomic<long>& heartbeat, ChaosCounts& counts) {
    CRandom random(seed);
    char text[64];
    while (!stop.load()) {
        int index = random.below(synth.effect()->numParams);
        synth.setParameter(index, random.unit());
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
        for (int k = 0; k < 4; ++k)
            donor.setParameter(random.below(donor.effect()->numParams), random.unit());
        switch (random.below(6)) {
        case 0:
            synth.dispatch(effSetProgram, 0, random.below(synth.effect()->numPrograms));
            break;
        case 1:
            std::snprintf(name, sizeof(name), "Stress %u", random.next() % 1000);
            synth.dispatch(effSetProgramName, 0, 0, name);
            synth.dispatch(effGetProgramName, 0, 0, name);
            break;
        case 2:
            synth.loadChunk(donor.chunk(true), true);
            break;
        case 3:
            synth.loadChunk(donor.chunk(false), false);
            synth.dispatch(effSetProgram, 0, random.below(synth.effect()->numPrograms));
            break;
        case 4:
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

int renderWhileEditing(VstPluginMainProc entry, const Options& options) {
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
    std::thread audio(renderNotesAndControllers, std::ref(*synth), std::ref(stop),
                      std::ref(watchdog.watch("audio")), std::ref(counts));
    std::thread parameters1(setParameters, std::ref(*synth), 101u, std::ref(stop),
                            std::ref(watchdog.watch("parameter 1")), std::ref(counts));
    std::thread parameters2(setParameters, std::ref(*synth), 202u, std::ref(stop),
                            std::ref(watchdog.watch("parameter 2")), std::ref(counts));
    std::thread programs(switchPrograms, std::ref(*synth), std::ref(*donor), std::ref(stop),
                         std::ref(watchdog.watch("program")), std::ref(counts));

    CEditorSession editor(*synth);
    CRandom random(7);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!editor.open())
            break;
        ++counts.editorOpens;
        for (int i = 0; i < 40 && std::chrono::steady_clock::now() < end; ++i) {
            if (i == 10 || i == 25)
                counts.drags += editor.drag();
            if (i == 25) { // the editor's own thread takes this drag
                auto resume = std::chrono::steady_clock::now() + kNoIdlePause;
                while (std::chrono::steady_clock::now() < resume) {
                    synth->setParameter(random.below(synth->effect()->numParams), random.unit());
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
    editor.close();
    stop = true;
    for (std::thread* t : {&audio, &parameters1, &parameters2, &programs})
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

// --- parameter-from-ui-thread ---

constexpr int kFilterModeParameter = 5;
constexpr int kNumFilterModes = 4; // Low, Band, High, Notch

struct TrialParameter {
    int index;
    float lo, hi;
    bool audible; // a lost change shows in the sound within the compared blocks
};

// Parameters whose change settles into the same sound whatever the sample it lands on (no
// oscillator phase moves with them), and ones only getParameter can show.
constexpr TrialParameter kTrialParameters[] = {
    {0, 0.1f, 1.0f, true},   // Volume
    {1, 0.0f, 1.0f, true},   // Panning
    {4, 0.32f, 0.55f, true}, // F.Type: Moog2 or Ch12db, types with modes
    {5, 0.0f, 1.0f, true},   // F.Mode (and three trials in four, below)
    {6, 0.3f, 0.9f, true},   // Cutoff
    {7, 0.0f, 0.5f, true},   // Q
    {16, 0.1f, 0.4f, true},  // Volume 1
    // The note restarts with each trial, from the level it had: times short enough that a change
    // taken a block early has settled into the same sustain before the compared blocks.
    {33, 0.0f, 0.002f, true}, // Env1 A, up to 20 ms
    {35, 0.0f, 0.004f, true}, // Env1 D, up to 40 ms
    {36, 0.3f, 1.0f, true},   // Env1 S
    {63, 0.0f, 1.0f, true},   // F.Param.
    {43, 0.0f, 1.0f, false},  // L1 Speed
    {44, 0.0f, 1.0f, false},  // L1 Wave
    {9, 0.0f, 1.0f, false},   // G.Speed
    {11, 0.0f, 1.0f, false},  // A.Speed
    {37, 0.0f, 1.0f, false},  // Env1 R
};

// The shared start of both instances: a held saw through the Ch12db filter, no modulation, no
// sync, no glide, no arpeggio, so that the voice renders in runs.
void prepareTrialSound(CStressInstance& synth) {
    const std::pair<int, float> settings[] = {
        {0, 0.5f},  {1, 0.5f},  {4, 4.0f / 7}, {5, 0.0f},   {6, 0.6f},  {7, 0.3f},  {8, 0.0f},
        {10, 0.0f}, {14, 0.0f}, {16, 0.3f},    {23, 0.0f},  {30, 0.0f}, {18, 0.0f}, {25, 0.0f},
        {32, 0.0f}, {33, 0.0f}, {34, 0.0f},    {35, 0.01f}, {36, 0.8f}, {47, 0.0f}, {51, 0.0f},
        {55, 0.0f}, {59, 0.0f}, {2, 0.5f},     {3, 0.5f},   {12, 0.5f}, {13, 0.5f},
    };
    for (const auto& [index, value] : settings)
        synth.setParameter(index, value);
}

// Trials posted by the user-interface thread and judged by the audio thread: a parameter set,
// or a program chunk loaded.
struct TrialMailbox {
    std::atomic<int> posted{0};
    std::atomic<int> judged{0};
    int index = 0;
    float value = 0.0f;
    const std::vector<unsigned char>* chunk = nullptr;
};

// Verdicts per parameter, and in the last row for program chunks.
constexpr int kChunkTrial = 64;

struct TrialVerdicts {
    int trials[kChunkTrial + 1] = {};
    int soundLost[kChunkTrial + 1] = {};
    int valueLost[kChunkTrial + 1] = {};
    float worstDifference = 0.0f; // among trials judged the same
    float smallestLostDifference = 1e30f;
};

constexpr int kSettleBlocks = 16;
constexpr int kCompareBlocks = 8;
// Two instances whose settings agree converge to within float rounding once the filter has
// forgotten the block in which the change landed; a lost change differs by orders more.
constexpr float kSameSound = 1e-3f;

void judgeTrials(CStressInstance& synth, CStressInstance& reference, TrialMailbox& mailbox,
                 TrialVerdicts& verdicts, std::atomic<bool>& stop, std::atomic<long>& heartbeat,
                 std::atomic<long>& nonFinite) {
    CConcurrentHost::markAudioThread();
    CMidiEventList noteOn(1), none(1);
    noteOn.add(0, 0x90, 45, 100);
    int current = 0;
    int blocksLeft = 0;
    float difference = 0.0f;
    while (!stop.load()) {
        CMidiEventList* events = &none;
        int posted = mailbox.posted.load(std::memory_order_acquire);
        if (posted != current) {
            current = posted;
            if (mailbox.chunk)
                reference.loadChunk(*mailbox.chunk, true);
            else
                reference.setParameter(mailbox.index, mailbox.value);
            events = &noteOn; // both restart the note with the change in place
            blocksLeft = kSettleBlocks + kCompareBlocks;
            difference = 0.0f;
        }
        nonFinite += synth.render(*events, CConcurrentHost::kBlockSize, true);
        nonFinite += reference.render(*events, CConcurrentHost::kBlockSize, true);
        ++heartbeat;
        if (blocksLeft == 0)
            continue;
        if (--blocksLeft < kCompareBlocks)
            for (int k = 0; k < CConcurrentHost::kBlockSize; ++k)
                difference = std::max({difference, std::fabs(synth.left()[k] - reference.left()[k]),
                                       std::fabs(synth.right()[k] - reference.right()[k])});
        if (blocksLeft > 0)
            continue;
        int index = mailbox.chunk ? kChunkTrial : mailbox.index;
        bool audible = mailbox.chunk != nullptr;
        for (const TrialParameter& p : kTrialParameters)
            audible = audible || (p.index == index && p.audible);
        bool valueLost = false;
        for (int i = 0; i < synth.effect()->numParams; ++i)
            valueLost = valueLost || synth.getParameter(i) != reference.getParameter(i);
        bool soundLost = audible && difference > kSameSound;
        ++verdicts.trials[index];
        verdicts.soundLost[index] += soundLost;
        verdicts.valueLost[index] += valueLost;
        if (soundLost)
            verdicts.smallestLostDifference = std::min(verdicts.smallestLostDifference, difference);
        else
            verdicts.worstDifference = std::max(verdicts.worstDifference, difference);
        if ((soundLost || valueLost) && mailbox.chunk) // again here, so later trials start alike
            synth.loadChunk(*mailbox.chunk, true);
        else if (soundLost || valueLost)
            synth.setParameter(index, mailbox.value);
        mailbox.judged.store(current, std::memory_order_release);
    }
}

int parameterFromUiThread(VstPluginMainProc entry, const Options& options) {
    CConcurrentHost host;
    std::unique_ptr<CStressInstance> synth(CStressInstance::create(entry, host));
    std::unique_ptr<CStressInstance> reference(CStressInstance::create(entry, host));
    if (!synth || !reference) {
        std::printf("the entry point gave no plug-in\n");
        return 1;
    }
    // The donor hands out the program chunks of the chunk trials.
    std::unique_ptr<CStressInstance> donor(CStressInstance::create(entry, host));
    if (!donor) {
        std::printf("the entry point gave no plug-in\n");
        return 1;
    }
    prepareTrialSound(*synth);
    prepareTrialSound(*reference);
    prepareTrialSound(*donor);
    CEditorSession editor(*synth);
    if (!editor.open()) {
        std::printf("FAIL: the editor did not open\n");
        return 1;
    }
    TrialMailbox mailbox;
    TrialVerdicts verdicts;
    std::atomic<bool> stop{false};
    std::atomic<long> nonFinite{0};
    CWatchdog watchdog(kStallLimit);
    std::atomic<long>& uiBeat = watchdog.watch("user-interface");
    std::thread audio(judgeTrials, std::ref(*synth), std::ref(*reference), std::ref(mailbox),
                      std::ref(verdicts), std::ref(stop), std::ref(watchdog.watch("audio")),
                      std::ref(nonFinite));
    CRandom random(1234);
    constexpr int kNumTrialParameters = sizeof(kTrialParameters) / sizeof(kTrialParameters[0]);
    int mode = 0;
    for (int trial = 1; trial <= options.trials; ++trial) {
        const TrialParameter& p = kTrialParameters[random.below(kNumTrialParameters)];
        float value = random.between(p.lo, p.hi);
        bool modeTrial = trial % 4 != 0;
        if (modeTrial) { // mostly F.Mode, always to another of its four modes
            mode = (mode + 1 + random.below(kNumFilterModes - 1)) % kNumFilterModes;
            value = (float)mode / kNumFilterModes;
        }
        int index = modeTrial ? kFilterModeParameter : p.index;
        if (index == kFilterModeParameter)
            mode = std::min((int)(value * kNumFilterModes + 0.5f), kNumFilterModes - 1);
        // Every eighth trial loads a program chunk: the trial sound with three audible changes.
        std::vector<unsigned char> chunk;
        if (trial % 8 == 4) {
            for (int k = 0; k < 3; ++k) {
                const TrialParameter& q = kTrialParameters[random.below(kNumTrialParameters)];
                if (q.audible)
                    donor->setParameter(q.index, random.between(q.lo, q.hi));
            }
            chunk = donor->chunk(true);
        }
        // Somewhere inside a block of the audio thread.
        std::this_thread::sleep_for(std::chrono::microseconds(random.below(3000)));
        if (chunk.empty())
            synth->setParameter(index, value);
        else
            synth->loadChunk(chunk, true);
        mailbox.index = index;
        mailbox.value = value;
        mailbox.chunk = chunk.empty() ? nullptr : &chunk;
        mailbox.posted.store(trial, std::memory_order_release);
        while (mailbox.judged.load(std::memory_order_acquire) != trial) {
            editor.idle();
            ++uiBeat;
            sleepMs(kIdleIntervalMs);
        }
    }
    stop = true;
    audio.join();
    editor.close();

    bool ok = nonFinite.load() == 0;
    if (!ok)
        std::printf("FAIL: %ld non-finite samples\n", nonFinite.load());
    char name[64];
    for (int index = 0; index <= kChunkTrial; ++index) {
        if (!verdicts.trials[index])
            continue;
        std::memset(name, 0, sizeof(name));
        if (index == kChunkTrial)
            std::snprintf(name, sizeof(name), "chunk");
        else
            synth->dispatch(effGetParamName, index, 0, name);
        bool lost = verdicts.soundLost[index] || verdicts.valueLost[index];
        std::printf("%s%-9s %3d trials, lost in the sound %d, in getParameter %d\n",
                    lost ? "FAIL: " : "", name, verdicts.trials[index], verdicts.soundLost[index],
                    verdicts.valueLost[index]);
        ok = ok && !lost;
    }
    std::printf("largest difference of a kept change %.3g", verdicts.worstDifference);
    if (verdicts.smallestLostDifference < 1e30f)
        std::printf(", smallest of a lost one %.3g", verdicts.smallestLostDifference);
    std::printf(" (limit %.3g)\n", kSameSound);
    return ok ? 0 : 1;
}

// --- editor-drag-under-host-lock ---

int editorDragUnderHostLock(VstPluginMainProc entry, const Options& options) {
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
    std::atomic<bool> stop{false};
    CWatchdog watchdog(kStallLimit);
    std::atomic<long>& uiBeat = watchdog.watch("user-interface");
    std::thread audio(renderNotesAndControllers, std::ref(*synth), std::ref(stop),
                      std::ref(watchdog.watch("audio")), std::ref(counts));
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
                std::lock_guard<std::mutex> guard(host.lock());
                synth->setParameter(random.below(synth->effect()->numParams), random.unit());
                sleepMs(2);
            }
            ++uiBeat;
            sleepMs(1);
        }
    }
    for (int i = 0; i < 10; ++i) {
        editor.idle();
        sleepMs(kIdleIntervalMs);
    }
    editor.close();
    stop = true;
    audio.join();
    std::printf("%ld blocks, %ld drags (%ld begin edits, %ld end edits, %ld automations)\n",
                counts.blocks.load(), counts.drags, host.beginEdits(), host.endEdits(),
                host.automations());
    bool ok = true;
    if (counts.nonFinite.load()) {
        std::printf("FAIL: %ld non-finite samples\n", counts.nonFinite.load());
        ok = false;
    }
    if (host.beginEdits() == 0) {
        std::printf("FAIL: no drag reached the plug-in\n");
        ok = false;
    }
    return ok ? 0 : 1;
}

bool parse(int argc, char** argv, Options& options) {
    if (argc < 3)
        return false;
    options.plugin = argv[1];
    options.scenario = argv[2];
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--trials") == 0)
            options.trials = std::atoi(argv[i + 1]);
        else
            return false;
    }
    return argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s PLUGIN render-while-editing|parameter-from-ui-thread|"
                     "editor-drag-under-host-lock [--seconds S] [--trials N]\n",
                     argv[0]);
        return 2;
    }
    CPluginLibrary library;
    if (!library.load(options.plugin)) {
        std::fprintf(stderr, "cannot load %s: %s\n", options.plugin.c_str(),
                     library.error().c_str());
        return 1;
    }
    int status = 2;
    if (options.scenario == "render-while-editing")
        status = renderWhileEditing(library.entry(), options);
    else if (options.scenario == "parameter-from-ui-thread")
        status = parameterFromUiThread(library.entry(), options);
    else if (options.scenario == "editor-drag-under-host-lock")
        status = editorDragUnderHostLock(library.entry(), options);
    else
        std::fprintf(stderr, "unknown scenario %s\n", options.scenario.c_str());
    std::printf("%s %s\n", options.scenario.c_str(), status == 0 ? "passed" : "FAILED");
    return status;
}
