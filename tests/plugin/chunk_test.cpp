/*
 * Checks how the instrument saves and loads its sounds as raw record bytes, and how programs are
 * selected and renamed. A typical test edits through setParameter, copies the bytes out with
 * chunkOf, hands them to the same or a fresh instance with load, and compares. Two places matter
 * throughout: the bank of 128 records, and the live record that plays. Loading limits the current
 * program in both, while selecting a program limits only the live one and leaves the bank alone.
 * Each test builds its own fixture, so none depends on another's edits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/plugin/synth_fixture.h"

namespace {

// getChunk hands out a pointer into the instrument's own records, so the bytes are copied here;
// otherwise a saved chunk would change with later edits.
std::vector<unsigned char> chunkOf(CTavornVst& synth, bool isPreset) {
    void* data = nullptr;
    const VstInt32 size = synth.getChunk(&data, isPreset);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

// Takes the bytes by value because setChunk wants a writable pointer; the caller's vector stays as
// it was for later comparison. The result is the number of bytes taken, or 0 for a refused chunk.
VstInt32 load(CTavornVst& synth, std::vector<unsigned char> bytes, bool isPreset) {
    return synth.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), isPreset);
}

// Edits that touch every kind of field, the nudge-prone default floats left as they are.
void editSound(CTavornVst& synth) {
    const struct {
        int index;
        float x;
    } edits[] = {{0, 0.3f},  {2, 0.61f}, {4, 0.125f}, {5, 0.5f},  {6, 0.377f}, {7, 0.4f},
                 {8, 1.0f},  {10, 0.5f}, {11, 0.3f},  {14, 0.4f}, {15, 0.2f},  {18, 1.0f},
                 {31, 1.0f}, {33, 0.3f}, {43, 0.1f},  {46, 1.0f}, {47, 0.5f},  {48, 0.7f},
                 {49, 0.8f}, {50, 0.3f}, {63, 0.9f}};
    // setParameter edits the program selected at the time, so a caller chooses the program first.
    for (const auto& e : edits) {
        synth.setParameter(e.index, e.x);
    }
}

// A preset chunk is the current record of 332 bytes, a bank chunk is all 128 of them: 128 * 332 =
// 42496. The pointers are compared as well, to show that no separate copy is handed out.
TEST(Chunk, GetChunkHandsOutTheRecordOrTheBank) {
    CSynthFixture synth;
    synth->setProgram(5);
    void* data = nullptr;
    EXPECT_EQ(synth->getChunk(&data, true), 332);
    EXPECT_EQ(data, &synth.record(5));
    EXPECT_EQ(synth->getChunk(&data, false), 42496);
    EXPECT_EQ(data, &synth.record(0));
    // Record n's name starts 332 * n bytes in.
    const auto bank = chunkOf(*synth, false);
    // Records count from 0 and names from 1, so the record 332 * 77 = 25564 bytes in is called
    // #78.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bank[332 * 77])), "TavornMicro #78");
}

TEST(Chunk, WrongSizeIsRefusedAndChangesNothing) {
    CSynthFixture synth;
    synth->setProgram(3);
    // Larger than the biggest size tried, 42497, so even a chunk wrongly accepted would be read
    // inside the buffer.
    std::vector<unsigned char> junk(kBankBytes + 16, 0xAB);
    const auto bank = synth.bankBytes();
    const auto live = synth.liveBytes();
    const struct {
        VstInt32 size;
        bool isPreset;
    } cases[] = {{331, true}, {333, true}, {332, false},   {42496, true},  {0, true},
                 {0, false},  {-1, false}, {42495, false}, {42497, false}, {-332, true}};
    // Besides sizes one byte off, zero and negative, the cases hold each valid size with the wrong
    // kind: 332 as a bank and 42496 as a preset.
    for (const auto& c : cases) {
        EXPECT_EQ(synth->setChunk(junk.data(), c.size, c.isPreset), 0) << c.size;
    }
    EXPECT_EQ(synth->setChunk(nullptr, 332, true), 0);
    EXPECT_EQ(synth->setChunk(nullptr, 42496, false), 0);
    EXPECT_EQ(synth.bankBytes(), bank);
    EXPECT_EQ(synth.liveBytes(), live);
    EXPECT_EQ(synth->getProgram(), 3);
}

TEST(Chunk, BankRoundTripGivesBackEveryRecordByteForByte) {
    CSynthFixture source;
    // The first, a middle and the last record, so a wrong offset at either end of the bank would
    // show.
    for (int program : {0, 5, 127}) {
        source->setProgram(program);
        editSound(*source);
    }
    source->setProgram(5);
    const auto saved = chunkOf(*source, false);

    // Into the same instance and into a fresh one on the same program.
    EXPECT_EQ(load(*source, saved, false), 42496);
    EXPECT_EQ(chunkOf(*source, false), saved);

    CSynthFixture target;
    // A bank load does not change which program is selected, so the target must be on 5 already
    // for its live record to match the source's.
    target->setProgram(5);
    EXPECT_EQ(load(*target, saved, false), 42496);
    EXPECT_EQ(chunkOf(*target, false), saved);
    EXPECT_EQ(target->getProgram(), 5);
    EXPECT_EQ(target.liveBytes(), source.liveBytes());
}

TEST(Chunk, SingleProgramRoundTripAndNameReplaced) {
    CSynthFixture source;
    editSound(*source);
    char name[] = "Bass";
    source->setProgramName(name);
    const auto saved = chunkOf(*source, true);

    CSynthFixture target;
    target->setProgram(9);
    const auto otherRecords = target.bankBytes();
    EXPECT_EQ(load(*target, saved, true), 332);
    EXPECT_EQ(chunkOf(*target, true), saved);
    // Room for the 24 characters a name can have and its terminator.
    char text[25];
    target->getProgramName(text);
    EXPECT_STREQ(text, "Bass");
    // Only record 9 changed.
    auto bank = target.bankBytes();
    // Puts the old record 9 back at byte 9 * 332 = 2988 of the copy; the rest must then already
    // equal the bank from before the load.
    std::memcpy(bank.data() + 9 * kProgramBytes, otherRecords.data() + 9 * kProgramBytes,
                kProgramBytes);
    EXPECT_EQ(bank, otherRecords);
}

TEST(Chunk, LoadLimitsTheCurrentRecord) {
    CSynthFixture synth;
    synth->setProgram(5);
    auto bank = chunkOf(*synth, false);
    // Points into the local bank, not into the synth, so the values written here remain the
    // unlimited input for the comparison and the second load below.
    auto* records = reinterpret_cast<SynthProgram*>(bank.data());
    records[5].osc[1].wave = 9;
    records[5].filterType = 2; // Moog takes no mode
    records[5].filterMode = 3;
    records[5].arpMode = -20;
    records[5].glideMode = 7;
    records[5].cutoff = 12345.678f;
    records[6].osc[0].wave = 9; // not current: stays as loaded

    EXPECT_EQ(load(*synth, bank, false), 42496);
    EXPECT_EQ(synth->getProgram(), 5);
    const SynthProgram& current = synth.record(5);
    // Out-of-range fields go to the nearest end of their range: wave 9 becomes 4, arpMode -20
    // becomes -1 and glideMode 7 becomes 1. Filter type 2 has no modes, so its mode 3 becomes 0.
    EXPECT_EQ(current.osc[1].wave, 4);
    EXPECT_EQ(synth.live().osc[1].wave, 4);
    EXPECT_EQ(current.filterMode, 0);
    EXPECT_EQ(synth.live().filterMode, 0);
    EXPECT_EQ(current.arpMode, -1);
    EXPECT_EQ(current.glideMode, 1);
    // The ceiling is 0.559 * 22050 = 12325.95, just under the 12345.678 that was loaded.
    EXPECT_EQ(current.cutoff, 0.559f * 22050.0f);
    EXPECT_EQ(synth.record(6).osc[0].wave, 9);
    EXPECT_EQ(recordBytes(synth.record(6)), recordBytes(records[6]));

    // Loading the same bank again leaves it exactly as after the first load.
    const auto afterFirst = synth.bankBytes();
    EXPECT_EQ(load(*synth, bank, false), 42496);
    EXPECT_EQ(synth.bankBytes(), afterFirst);
}

TEST(Chunk, LoadTellsTheEditorEveryParameter) {
    CSynthFixture synth;
    const auto saved = chunkOf(*synth, true);
    // Drops the calls made while the fixture was set up, so that only those from the load count.
    synth.editor().calls.clear();
    load(*synth, saved, true);
    bool told[kNumParams] = {};
    for (const EditorCall& call : synth.editor().calls) {
        // The range is asserted before the index is used on told. Order and repeats do not matter,
        // only that each parameter was reported.
        ASSERT_GE(call.index, 0);
        ASSERT_LT(call.index, kNumParams);
        told[call.index] = true;
    }
    for (int i = 0; i < kNumParams; ++i) {
        EXPECT_TRUE(told[i]) << i;
    }
}

// A host may hand back the very memory getChunk gave it.
TEST(Chunk, SetChunkWithItsOwnMemoryDoesNotCopyOverlapping) {
    CSynthFixture synth;
    editSound(*synth);
    const auto before = synth.bankBytes();
    for (bool isPreset : {false, true}) {
        void* data = nullptr;
        const VstInt32 size = synth->getChunk(&data, isPreset);
        // Source and destination are the same address here, where a plain memcpy would be
        // undefined. The edited values are all in range, so the bank must come out unchanged.
        EXPECT_EQ(synth->setChunk(data, size, isPreset), size);
    }
    EXPECT_EQ(synth.bankBytes(), before);
}

TEST(ProgramSwitching, SelectingWritesNothingIntoTheBankAndLimitsWhatPlays) {
    CSynthFixture synth;
    synth.loadChangedBank([](SynthProgram* records) {
        SynthProgram& hostile = records[7];
        hostile.arpMode = 99;
        hostile.osc[2].wave = 9;
        hostile.filterType = 1; // Dirty
        hostile.filterMode = 7;
    });
    // Taken after the bad values went in and before the switch, so the comparison below shows that
    // selecting left them in the bank.
    const auto bank = synth.bankBytes();

    synth->setProgram(7);
    EXPECT_EQ(synth->getProgram(), 7);
    EXPECT_EQ(synth.bankBytes(), bank);
    // The live copy is limited instead: arpMode 99 plays as 7 and wave 9 as 4. The filter gets
    // mode 3 for the stored 7, and the host sees that limited value too, as "Notch" and 0.75.
    EXPECT_EQ(synth.live().arpMode, 7);
    EXPECT_EQ(synth.live().osc[2].wave, 4);
    EXPECT_EQ(synth.live().filterType, 1);
    EXPECT_EQ(static_cast<int>(synth.voice().filterBank().mode(filterTypeFromIndex(1))), 3);
    EXPECT_EQ(display(*synth, 5), "Notch");
    EXPECT_EQ(display(*synth, 10), "Quint2");
    EXPECT_EQ(display(*synth, 28), "Noise");
    EXPECT_EQ(synth->getParameter(5), 0.75f);
}

TEST(ProgramSwitching, ProgramNumbersOutsideTheBankAreIgnored) {
    CSynthFixture synth;
    synth->setProgram(127);
    EXPECT_EQ(synth->getProgram(), 127);
    char text[25];
    synth->getProgramName(text);
    EXPECT_STREQ(text, "TavornMicro #128");
    // Both neighbours of the valid range 0 to 127 and the extremes of the integer type; each must
    // leave program 127 selected.
    for (VstInt32 program : {-1, 128, INT32_MIN, INT32_MAX}) {
        synth->setProgram(program);
        EXPECT_EQ(synth->getProgram(), 127);
    }
}

TEST(ProgramSwitching, SwitchingKeepsTheEditsOfTheProgramLeftBehind) {
    CSynthFixture synth;
    // The host value 0.6 is a volume of 3.0 in the record. Program 1 still has 1.0, so finding 3.0
    // again after the way back shows that the edit was kept in record 0.
    synth->setParameter(0, 0.6f);
    synth->setProgram(1);
    EXPECT_EQ(synth.live().volume, 1.0f);
    synth->setProgram(0);
    EXPECT_EQ(synth.live().volume, 3.0f);
}

TEST(ProgramNames, RenamingTakesAtMost24CharactersAndKeepsTheRest) {
    CSynthFixture synth;
    // Filling the whole field with 'z' makes each byte that a rename leaves alone recognisable.
    synth.loadChangedBank(
        [](SynthProgram* records) { std::memset(records[0].name, 'z', sizeof records[0].name); });
    const SynthProgram& record = synth.record(0);
    char longName[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"; // 30 characters
    synth->setProgramName(longName);
    // The 30 characters are cut to 24, byte 24 becomes the terminator, and bytes 25 to 63 keep
    // their 'z'.
    EXPECT_EQ(std::string(record.name, 24), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(record.name[24], 0);
    for (int i = 25; i < 64; ++i) {
        ASSERT_EQ(record.name[i], 'z') << i;
    }
    char shortName[] = "Pad";
    synth->setProgramName(shortName);
    // A short name is padded with zeros up to byte 24, so nothing of the longer name before it is
    // left.
    for (int i = 3; i <= 24; ++i) {
        ASSERT_EQ(record.name[i], 0) << i;
    }

    // A name without a terminator in its first 24 bytes reads as 24 characters.
    synth.loadChangedBank(
        [](SynthProgram* records) { std::memset(records[0].name, 'q', sizeof records[0].name); });
    char text[32];
    std::memset(text, 0x55, sizeof text);
    synth->getProgramName(text);
    EXPECT_EQ(std::string(text), std::string(24, 'q'));
    // The terminator went to index 24; the untouched 0x55 after it shows that no more than 25
    // bytes were written, which is what callers with a 25-byte buffer rely on.
    EXPECT_EQ(static_cast<unsigned char>(text[25]), 0x55);
}

} // namespace
