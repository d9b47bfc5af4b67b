// The MIDI event queue gives back, in arrival order, every offset whole and of every message
// what the engine reads of it: the status's upper four bits and the data bytes it acts on.
#include "engine/midi_event_queue.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

struct MessageCase {
    const char* name;
    int32_t status, data1, data2;             // as sent
    int32_t readStatus, readData1, readData2; // as the engine reads them
};

class QueuedMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(QueuedMessage, ComesBackAsTheEngineReadsIt) {
    const MessageCase& c = GetParam();
    auto queue = std::make_unique<MidiEventQueue>();
    ASSERT_TRUE(queue->push(c.status, c.data1, c.data2, 7));
    EXPECT_EQ(queue->frontStatus() & 0xF0, c.readStatus);
    EXPECT_EQ(queue->frontData1(), c.readData1);
    EXPECT_EQ(queue->frontData2(), c.readData2);
    EXPECT_EQ(queue->frontOffset(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, QueuedMessage,
    testing::Values(MessageCase{"NoteOn", 0x90, 60, 100, 0x90, 60, 100},
                    MessageCase{"NoteOnLastChannelHighest", 0x9F, 127, 127, 0x90, 127, 127},
                    MessageCase{"NoteOnVelocityZero", 0x93, 61, 0, 0x90, 61, 0},
                    MessageCase{"NoteOff", 0x85, 62, 64, 0x80, 62, 64},
                    MessageCase{"ControlChange", 0xB3, 123, 0, 0xB0, 123, 0},
                    MessageCase{"ControlChangeHighest", 0xBF, 127, 127, 0xB0, 127, 127},
                    MessageCase{"ProgramChange", 0xC7, 127, 0, 0xC0, 127, 0},
                    MessageCase{"ChannelPressure", 0xD2, 90, 0, 0xD0, 90, 0},
                    MessageCase{"PitchBend", 0xE0, 127, 127, 0xE0, 127, 0},
                    MessageCase{"PolyPressure", 0xA1, 60, 30, 0xA0, 60, 0},
                    MessageCase{"System", 0xF8, 0, 0, 0xF0, 0, 0},
                    MessageCase{"DataByteAsStatus", 0x45, 12, 34, 0x40, 12, 0}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// Offsets and messages stay paired through many turns of the ring, and a full ring refuses
// the newest event wherever its read position stands.
TEST(MidiEventQueue, KeepsOffsetsWholeAndInOrderAcrossTurnsOfTheRing) {
    constexpr int32_t kOffsets[] = {0, 1, -1, 65535, 65536, 70000, INT_MAX, INT_MIN};
    constexpr int kNumOffsets = sizeof kOffsets / sizeof kOffsets[0];
    auto queue = std::make_unique<MidiEventQueue>();
    int sent = 0, taken = 0;
    for (int turn = 0; turn < 3; ++turn) {
        while (queue->push(0x90, sent % 128, 1 + sent % 127, kOffsets[sent % kNumOffsets]))
            ++sent;
        EXPECT_EQ(queue->size(), MidiEventQueue::kCapacity - 1);
        // Take a part that does not divide the ring, so the next turn starts elsewhere.
        for (int n = 0; n < 1000 + turn * 777; ++n, ++taken) {
            ASSERT_EQ(queue->frontData1(), taken % 128) << taken;
            ASSERT_EQ(queue->frontData2(), 1 + taken % 127) << taken;
            ASSERT_EQ(queue->frontOffset(), kOffsets[taken % kNumOffsets]) << taken;
            queue->pop();
        }
    }
    for (; !queue->empty(); ++taken) {
        ASSERT_EQ(queue->frontData1(), taken % 128) << taken;
        ASSERT_EQ(queue->frontOffset(), kOffsets[taken % kNumOffsets]) << taken;
        queue->pop();
    }
    EXPECT_EQ(taken, sent);
}

} // namespace
