// Events act at the exact sample their offset names, and every event sent for a block acts
// within that block.
#include "tests/engine/synth_harness.h"
#include "units/oscillator.h"

#include <gtest/gtest.h>

namespace {

constexpr int kKey = 60;
constexpr int kAllNotesOff = 123;

// A harness whose voice sounds on its very first sample.
CSynthHarness audibleHarness() {
    CSynthHarness h;
    h.setAllWaves(COscillator::kTri);
    return h;
}

struct SoundSpan {
    const char* name;
    std::vector<std::pair<int32_t, int>> events; // (offset, 0 = note-on, 1 = all notes off)
    int32_t frames;
    int32_t firstSound; // first audible sample, -1 for none
    int32_t lastSound;  // last audible sample within the block
};

class EventTiming : public testing::TestWithParam<SoundSpan> {};

TEST_P(EventTiming, SoundStartsAndStopsAtTheOffsets) {
    const SoundSpan& c = GetParam();
    CSynthHarness h = audibleHarness();
    for (auto [offset, kind] : c.events) {
        if (kind == 0)
            h.noteOn(offset, kKey);
        else
            h.controller(offset, kAllNotesOff, 0);
    }
    h.render(c.frames);
    EXPECT_EQ(h.firstSound(), c.firstSound);
    int32_t last = -1;
    for (int32_t i = 0; i < c.frames; ++i)
        if (h.left[i] != 0.0f)
            last = i;
    EXPECT_EQ(last, c.lastSound);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, EventTiming,
    testing::Values(
        SoundSpan{"AtOffsetZero", {{0, 0}}, 64, 0, 63},
        SoundSpan{"AtOffsetTen", {{10, 0}}, 64, 10, 63},
        SoundSpan{"NegativeOffsetActsAtZero", {{-5, 0}}, 64, 0, 63},
        // The second of two events at one offset acts one sample later.
        SoundSpan{"TwoEventsAtOneOffset", {{10, 0}, {10, 1}}, 64, 10, 10},
        // Offset-0 events at the head all act before sample 0.
        SoundSpan{"OffsetZeroEventsAllActFirst", {{0, 0}, {0, 1}, {0, 0}}, 64, 0, 63},
        // An event behind a later one waits for it: the off at 5 waits for the on at 20.
        SoundSpan{"UnsortedListWaitsForTheHeldBackEvent", {{20, 0}, {5, 1}}, 64, 20, 20},
        SoundSpan{"HeldBackEventAtLastSample", {{63, 0}}, 64, 63, 63},
        SoundSpan{"OffsetBeyondBlockActsAfterIt", {{100, 0}}, 64, -1, -1},
        // A long block: an offset past 16 bits still names its own sample.
        SoundSpan{
            "OffsetPastSixteenBitsInALongBlock", {{70000, 0}, {70003, 1}}, 70010, 70000, 70002}),
    [](const testing::TestParamInfo<SoundSpan>& info) { return info.param.name; });

TEST(EventTiming, EventsAtOrAfterBlockEndAllActBeforeTheNextBlock) {
    CSynthHarness h = audibleHarness();
    // The note-on is held back until sample 63; the events behind it cannot be taken within
    // the block any more, and the last one lies beyond it.
    h.noteOn(63, kKey);
    h.controller(63, kAllNotesOff, 0);
    h.noteOn(63, kKey + 1);
    h.noteOn(500, kKey + 2);
    h.render(64);
    EXPECT_EQ(h.engine().queuedEvents(), 0);
    EXPECT_FALSE(h.engine().holdsBackEvent());
    EXPECT_EQ(h.voice().note(), kKey + 2);
    // The next block starts with the voice already sounding.
    h.render(8);
    EXPECT_EQ(h.firstSound(), 0);
}

TEST(EventTiming, ZeroFrameCallKeepsItsEventsAndTouchesNoBuffer) {
    CSynthHarness h = audibleHarness();
    h.noteOn(0, kKey);
    h.sendEvents();
    float left = 7.0f, right = 7.0f;
    float* outputs[2] = {&left, &right};
    h->processReplacing(nullptr, outputs, 0);
    h->process(nullptr, outputs, -3);
    EXPECT_EQ(left, 7.0f);
    EXPECT_EQ(right, 7.0f);
    EXPECT_EQ(h.voice().note(), -1);
    h.render(1);
    EXPECT_EQ(h.voice().note(), kKey);
    EXPECT_NE(h.left[0], 0.0f);
}

TEST(EventTiming, FullQueueDropsTheNewestEventsAndKeepsTheWaitingOnes) {
    CSynthHarness h;
    const int kSent = MidiEventQueue::kCapacity + 10;
    for (int n = 0; n < kSent; ++n)
        h.noteOn(0, n % 128);
    h.sendEvents();
    EXPECT_EQ(h.engine().queuedEvents(), MidiEventQueue::kCapacity - 1);
    h.render(1);
    // The last event kept is number 4094.
    EXPECT_EQ(h.voice().note(), (MidiEventQueue::kCapacity - 2) % 128);
    EXPECT_EQ(h.engine().queuedEvents(), 0);
}

TEST(EventTiming, ProgramChangeActsAtItsSample) {
    CSynthHarness h = audibleHarness();
    h.loadChangedBank([](SynthProgram* records) {
        records[1] = records[0];
        records[1].volume = 0.0f;
    });
    h.noteOn(0, kKey);
    h.queue(40, 0xC0, 1, 0);
    h.render(64);
    EXPECT_EQ(h->getProgram(), 1);
    EXPECT_NE(h.left[39], 0.0f);
    for (int i = 40; i < 64; ++i)
        EXPECT_EQ(h.left[i], 0.0f) << i;
}

TEST(EventTiming, SystemExclusiveAndOtherMessagesAreIgnored) {
    CSynthHarness h = audibleHarness();
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof sysex;
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&sysex);
    EXPECT_EQ(h->processEvents(&list), 1);
    EXPECT_EQ(h.engine().queuedEvents(), 0);
    h.queue(0, 0xE0, 0x7F, 0x7F); // pitch bend
    h.queue(0, 0xA0, kKey, 100);  // poly pressure
    h.queue(0, 0xD0, 100, 0);     // channel pressure
    h.render(16);
    EXPECT_EQ(h.firstSound(), -1);
    EXPECT_EQ(h.voice().note(), -1);
}

} // namespace
