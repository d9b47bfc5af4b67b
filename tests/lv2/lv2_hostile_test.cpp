// Input a careless or hostile LV2 host may give: events beyond the block or malformed, port
// values of NaN and infinity, unaligned and missing buffers.
#include "tests/lv2/lv2_fixture.h"

#include <cmath>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

namespace {

bool allFinite(const std::vector<float>& samples) {
    for (float sample : samples)
        if (!std::isfinite(sample))
            return false;
    return true;
}

// Events at and beyond the end of their block go into the engine's queue as VST 2.4 events
// with the same offsets do, so both builds play them alike.
TEST_F(CLv2Fixture, EventsBeyondTheBlockPlayAsTheVstBinaryPlaysThem) {
    const std::vector<std::vector<CTimedMidi>> blocks = {
        {{10, 0x90, 60, 100}, {kTestBlock, 0x90, 62, 100}, {kTestBlock + 500, 0x80, 60, 0}},
        {{0x7FFFFFF0, 0x90, 64, 90}},
        {{200, 0x80, 62, 0}, {100, 0x90, 67, 80}},
        {},
    };
    auto lv2 = newLv2();
    auto vst = newVst();
    std::vector<float> lv2Left, lv2Right, vstLeft, vstRight;
    for (int repeat = 0; repeat < 20; ++repeat) {
        for (const auto& events : blocks) {
            std::vector<float> l(kTestBlock), r(kTestBlock), vl(kTestBlock), vr(kTestBlock);
            lv2->run(events, kTestBlock, l.data(), r.data());
            vst->sendMidi(events);
            vst->processReplacing(vl.data(), vr.data(), kTestBlock);
            lv2Left.insert(lv2Left.end(), l.begin(), l.end());
            lv2Right.insert(lv2Right.end(), r.begin(), r.end());
            vstLeft.insert(vstLeft.end(), vl.begin(), vl.end());
            vstRight.insert(vstRight.end(), vr.begin(), vr.end());
        }
    }
    EXPECT_TRUE(sameSamples(lv2Left, vstLeft));
    EXPECT_TRUE(sameSamples(lv2Right, vstRight));
    EXPECT_TRUE(allFinite(lv2Left));
}

// A sequence whose last event claims more bytes than the sequence holds, events of other
// types and MIDI messages of no or too many bytes: the good events before play, nothing else.
TEST_F(CLv2Fixture, MalformedEventsAreSkipped) {
    CUridMap& urids = lv2World->urids();
    std::vector<uint8_t> sequence(CLv2Instance::kEventCapacity, 0);
    auto* head = reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
    head->atom.type = urids.map(LV2_ATOM__Sequence);
    head->atom.size = sizeof(LV2_Atom_Sequence_Body);
    auto add = [&](int64_t frame, uint32_t type, std::vector<uint8_t> body, uint32_t claimed) {
        auto* event =
            reinterpret_cast<LV2_Atom_Event*>(sequence.data() + sizeof(LV2_Atom) + head->atom.size);
        event->time.frames = frame;
        event->body.type = type;
        event->body.size = claimed;
        std::memcpy(event + 1, body.data(), body.size());
        head->atom.size += lv2_atom_pad_size(sizeof(LV2_Atom_Event) + body.size());
    };
    const uint32_t midi = urids.map(LV2_MIDI__MidiEvent);
    add(0, midi, {0x90, 60, 100}, 3);
    add(1, urids.map(LV2_ATOM__Float), {0x90, 61, 100}, 3);
    add(2, midi, {}, 0);
    add(3, midi, {0xF0, 1, 2, 3, 4, 5, 0xF7}, 7);
    add(4, midi, {0x90, 62, 100}, 0x7FFFFFFF);

    auto lv2 = newLv2();
    std::vector<float> left(4096), right(4096);
    lv2->runRaw(sequence, 4096, left.data(), right.data());
    EXPECT_TRUE(allFinite(left));

    // The same as the one good note alone.
    auto reference = newLv2();
    std::vector<float> refLeft(4096), refRight(4096);
    reference->run({{0, 0x90, 60, 100}}, 4096, refLeft.data(), refRight.data());
    EXPECT_TRUE(sameSamples(left, refLeft));

    // A sequence port holding another atom type is no sequence.
    head->atom.type = urids.map(LV2_ATOM__Chunk);
    lv2->runRaw(sequence, 64, left.data(), right.data());
    EXPECT_TRUE(allFinite(left));
}

struct NonFinitePort {
    const char* what;
    uint32_t port;
    float value;
    float expected; // the port value the field then holds; NaN: unchanged
};

const NonFinitePort kNonFinitePorts[] = {
    {"Volume NaN", 0, NAN, NAN},
    {"Volume +inf", 0, INFINITY, 5.0f},
    {"Volume -inf", 0, -INFINITY, 0.0f},
    {"Cutoff NaN", 6, NAN, NAN},
    {"Cutoff +inf", 6, INFINITY, 22050.0f},
    {"Cutoff -inf", 6, -INFINITY, 0.0f}, // 20 Hz is below the first grid step
    {"F.Type +inf", 4, INFINITY, 7.0f},
    {"A.Mode -inf", 10, -INFINITY, -1.0f},
    {"Coarse NaN", 2, NAN, NAN},
    {"Env1 A +inf", 33, INFINITY, 10.0f},
    {"Pw 1 +inf", 15, INFINITY, 100.0f},
    {"G.Mode NaN", 8, NAN, NAN},
    {"M1 Amnt. -inf", 49, -INFINITY, -100.0f},
};

TEST_F(CLv2Fixture, NonFinitePortValuesAreLimitedOrIgnored) {
    for (const NonFinitePort& row : kNonFinitePorts) {
        SCOPED_TRACE(row.what);
        auto lv2 = newLv2();
        std::vector<float> left(kTestBlock), right(kTestBlock);
        lv2->run({{0, 0x90, 60, 100}}, kTestBlock, left.data(), right.data());
        const ParameterInfo& info = kParameterTable[row.port];
        const float before = portFromField(info, readField(info, lv2Record(*lv2)));
        lv2->control(row.port) = row.value;
        for (int n = 0; n < 20; ++n) {
            lv2->run({}, kTestBlock, left.data(), right.data());
            ASSERT_TRUE(allFinite(left) && allFinite(right));
        }
        const float after = portFromField(info, readField(info, lv2Record(*lv2)));
        if (std::isnan(row.expected))
            EXPECT_EQ(after, before);
        else
            EXPECT_FLOAT_EQ(after, row.expected);
    }
}

// Audio buffers need only float alignment; outputs not connected give no crash.
TEST_F(CLv2Fixture, UnalignedOutputsRenderTheSameSamples) {
    auto aligned = newLv2();
    auto unaligned = newLv2();
    std::vector<float> left(1001), right(1001), oddLeft(1003), oddRight(1003);
    const std::vector<CTimedMidi> note = {{3, 0x90, 60, 100}};
    aligned->run(note, 1000, left.data(), right.data());
    unaligned->run(note, 1000, oddLeft.data() + 1, oddRight.data() + 3);
    EXPECT_TRUE(sameSamples(std::vector<float>(left.begin(), left.begin() + 1000),
                            std::vector<float>(oddLeft.begin() + 1, oddLeft.begin() + 1001)));
    EXPECT_TRUE(sameSamples(std::vector<float>(right.begin(), right.begin() + 1000),
                            std::vector<float>(oddRight.begin() + 3, oddRight.begin() + 1003)));
    aligned->run(note, 64, nullptr, nullptr);
    aligned->run({}, 0, left.data(), right.data());
}

} // namespace

namespace {

// Sample rates a host may give at instantiation, sensible or not: each plays a finite note.
TEST_F(CLv2Fixture, AnyInstantiationRatePlaysFiniteSamples) {
    for (double rate : {0.0, -44100.0, 1.0, 8000.0, 192000.0, 768000.0, 1e12}) {
        SCOPED_TRACE(rate);
        auto lv2 = CLv2Instance::create(*lv2World, lv2Plugin(), rate, kTestBlock);
        ASSERT_NE(lv2, nullptr);
        std::vector<float> left(kTestBlock), right(kTestBlock);
        lv2->run({{0, 0x90, 60, 100}}, kTestBlock, left.data(), right.data());
        for (int n = 0; n < 20; ++n)
            lv2->run({}, kTestBlock, left.data(), right.data());
        EXPECT_TRUE(allFinite(left) && allFinite(right));
    }
}

} // namespace
