#include "tests/realtime/realtime_scenario.h"

namespace {

constexpr int kFilterTypeParameter = 4; // "F.Type": None .. Bw24db
constexpr int kFilterModeParameter = 5; // "F.Mode": Low, Band, High, Notch
constexpr int kNumFilterTypes = 8;
constexpr int kNumFilterModes = 4;
constexpr int kBlocksPerSetting = 6;
// The controllers the instrument answers; 20 is one it ignores.
constexpr unsigned char kControllers[] = {1, 5, 7, 8, 65, 75, 76, 80, 81, 82, 83, 123, 20};
constexpr unsigned char kControllerValues[] = {0, 1, 63, 64, 126, 127};
constexpr int kBlockLengths[] = {0, 1, 2, 17, 64, 128, 129, 256, 300, 512, 1000, 1024};
// More events than the instrument's queue holds, so its full-queue path runs too.
constexpr size_t kCrowdedEvents = 2000;

} // namespace

CRealtimeScenario::CRealtimeScenario(int numParams, unsigned seed)
    : numParams(numParams), state(seed ? seed : 1) {
    filterSweeps();
    parameterSweep();
    crowdedBlock();
}

unsigned CRealtimeScenario::next() {
    // xorshift32: reproducible without the library's generators.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

int CRealtimeScenario::blockLength() {
    return kBlockLengths[next() % (sizeof(kBlockLengths) / sizeof(kBlockLengths[0]))];
}

CMidiEventList& CRealtimeScenario::newEvents(size_t capacity) {
    eventLists.push_back(std::make_unique<CMidiEventList>(capacity));
    plan.push_back({CRealtimeStep::Action::kEvents, (int)eventLists.size() - 1, 0.0f, 0});
    return *eventLists.back();
}

void CRealtimeScenario::block(int frames, bool replacing) {
    plan.push_back(
        {replacing ? CRealtimeStep::Action::kReplacing : CRealtimeStep::Action::kAccumulating, 0,
         0.0f, frames});
    totalFrames += frames;
}

void CRealtimeScenario::parameter(int index, float value) {
    plan.push_back({CRealtimeStep::Action::kParameter, index, value, 0});
}

// Each filter type in each mode with a note playing: controllers at random offsets (cutoff and
// resonance among them), notes coming and going, now and then a program change and a random
// parameter.
void CRealtimeScenario::filterSweeps() {
    size_t controller = 0;
    for (int type = 0; type < kNumFilterTypes; ++type) {
        for (int mode = 0; mode < kNumFilterModes; ++mode) {
            parameter(kFilterTypeParameter, (float)type / (kNumFilterTypes - 1));
            parameter(kFilterModeParameter, (float)mode / (kNumFilterModes - 1));
            for (int b = 0; b < kBlocksPerSetting; ++b) {
                int frames = blockLength();
                int span = frames > 0 ? frames : 1;
                CMidiEventList& events = newEvents(16);
                if (b == 0)
                    events.add(0, 0x90, (unsigned char)(36 + next() % 48), 100);
                for (int k = 0; k < 3; ++k) {
                    unsigned char number = kControllers[controller++ % sizeof(kControllers)];
                    unsigned char value = kControllerValues[next() % sizeof(kControllerValues)];
                    events.add((VstInt32)(next() % span), 0xB0 | (next() % 16), number, value);
                }
                if (b == 2) // legato: a second key, then the first one's release
                    events.add((VstInt32)(next() % span), 0x91, (unsigned char)(40 + next() % 40),
                               (unsigned char)(1 + next() % 127));
                if (b == 4)
                    events.add(0, 0x80, 60, 0);
                if (next() % 8 == 0)
                    events.add((VstInt32)(next() % span), 0xC0, (unsigned char)(next() % 128), 0);
                if (next() % 2 == 0)
                    parameter((int)(next() % (unsigned)numParams), (float)(next() % 1001) / 1000);
                block(frames, b % 2 == 0);
            }
            // The type and mode again: a program change may have replaced them.
            parameter(kFilterTypeParameter, (float)type / (kNumFilterTypes - 1));
            parameter(kFilterModeParameter, (float)mode / (kNumFilterModes - 1));
            block(blockLength(), true);
        }
    }
}

// Every parameter at 0, inside and at 1, with a sounding note, a block after each parameter.
void CRealtimeScenario::parameterSweep() {
    const float values[] = {0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 0.0f};
    for (int index = 0; index < numParams; ++index) {
        CMidiEventList& events = newEvents(2);
        events.add(0, 0x90, (unsigned char)(48 + index % 24), 90);
        for (float value : values)
            parameter(index, value);
        parameter(index, (float)(next() % 1001) / 1000);
        block(blockLength(), index % 2 == 0);
    }
}

void CRealtimeScenario::crowdedBlock() {
    CMidiEventList& events = newEvents(kCrowdedEvents);
    for (size_t k = 0; k < kCrowdedEvents; ++k)
        events.add((VstInt32)(k % kMaxBlock), k % 3 ? 0xB0 : 0x90, (unsigned char)(k % 128),
                   (unsigned char)(k % 127 + 1));
    block(kMaxBlock, true);
    CMidiEventList& off = newEvents(1);
    off.add(0, 0xB0, 123, 0);
    block(kMaxBlock, false);
}
