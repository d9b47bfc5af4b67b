// What the plug-in tells its UI on the notify port: the current record when the UI asks for
// it and after a MIDI program change, nothing otherwise.
#include "tests/lv2/lv2_fixture.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

namespace {

// The records the last run sent, in order.
std::vector<SynthProgram> sentRecords(CLv2Instance& instance, uint32_t recordType) {
    std::vector<SynthProgram> records;
    const LV2_Atom_Sequence* sequence = instance.notifySequence();
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        EXPECT_EQ(event->body.type, recordType);
        EXPECT_EQ(event->body.size, uint32_t(kProgramBytes));
        SynthProgram record;
        std::memcpy(&record, event + 1, sizeof record);
        records.push_back(record);
    }
    return records;
}

TEST_F(CLv2Fixture, UiHearsTheRecordWhenItAsksAndAfterAProgramChange) {
    CUridMap& urids = lv2World->urids();
    const uint32_t recordType = urids.map(kLv2RecordMessage);
    auto lv2 = newLv2();
    std::vector<float> left(64), right(64);

    // A record request, as the UI writes it: an empty atom of its type in the events port.
    std::vector<uint8_t> sequence(256, 0);
    auto* head = reinterpret_cast<LV2_Atom_Sequence*>(sequence.data());
    head->atom.type = urids.map(LV2_ATOM__Sequence);
    auto* request = reinterpret_cast<LV2_Atom_Event*>(&head->body + 1);
    request->body.type = urids.map(kLv2RecordRequest);
    head->atom.size = sizeof(LV2_Atom_Sequence_Body) + sizeof(LV2_Atom_Event);
    lv2->control(0) = 2.5f;
    lv2->runRaw(sequence, 64, left.data(), right.data());
    std::vector<SynthProgram> sent = sentRecords(*lv2, recordType);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].volume, 2.5f);

    lv2->run({}, 64, left.data(), right.data());
    EXPECT_TRUE(sentRecords(*lv2, recordType).empty());

    lv2->run({{10, 0xC0, 5, 0}}, 64, left.data(), right.data());
    lv2->run({}, 64, left.data(), right.data());
    sent = sentRecords(*lv2, recordType);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_STREQ(sent[0].name, "TavornMicro #6");
}

} // namespace
