// parameter-from-ui-thread: a change made on the user-interface thread while the audio thread
// renders must reach the sound and getParameter as the same change made on the audio thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "tests/threads/stress_session.h"
#include "tests/threads/watchdog.h"

namespace {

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

} // namespace

int parameterFromUiThread(VstPluginMainProc entry, const StressOptions& options) {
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
