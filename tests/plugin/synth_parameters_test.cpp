/*
 * Drives the instrument through setParameter and compares where a value ends up: the program's
 * record in the bank, the settings the engine will play from, the voice's units, the display text
 * and the open editor. Reading the voice through the fixture first makes the engine take the
 * announced settings, so most tests see a change arrive without rendering a block. Each test
 * builds its own instrument, so the order of tests does not matter, but within a test the filter
 * type has to be set before the mode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/parameter_table.h"
#include "tests/plugin/synth_fixture.h"
#include "units/envelope.h"
#include "units/lfo.h"

namespace {

// Normalized values for parameter 4, in eighths whose numerator is the type's index: 1/8 gives
// type 1 and 4/8 gives type 4, the indices the tests pass to filterTypeFromIndex.
constexpr float kMoog = 2.0f / 8.0f;
constexpr float kDirty = 1.0f / 8.0f;
constexpr float kCh12db = 4.0f / 8.0f;

TEST(DefaultBank, NamesAreNumberedAndZeroPadded) {
    CSynthFixture synth;
    EXPECT_EQ(synth->getProgram(), 0);
    for (int n = 0; n < kNumPrograms; ++n) {
        const SynthProgram& record = synth.record(n);
        const std::string name = "TavornMicro #" + std::to_string(n + 1);
        EXPECT_EQ(std::string(record.name), name);
        for (size_t i = name.size(); i < sizeof record.name; ++i) {
            ASSERT_EQ(record.name[i], 0) << "program " << n << " byte " << i;
        }
        char text[32];
        // The 0x55 filling tells written bytes from untouched ones. The call must write bytes 0 to
        // 24, the name and then zeros, and leave byte 25 alone; "TavornMicro #1" takes 14 bytes,
        // so bytes 14 to 24 are the padding.
        std::memset(text, 0x55, sizeof text);
        ASSERT_TRUE(synth->getProgramNameIndexed(0, n, text));
        EXPECT_EQ(std::string(text), name);
        for (int i = static_cast<int>(name.size()); i <= 24; ++i) {
            ASSERT_EQ(text[i], 0);
        }
        EXPECT_EQ(static_cast<unsigned char>(text[25]), 0x55);
        // Apart from the name every record is the same.
        SynthProgram unnamed = record;
        // Blanking the names in copies lets the raw bytes of whole records be compared, so a field
        // that differs in one program is caught without listing the fields.
        std::memset(unnamed.name, 0, sizeof unnamed.name);
        SynthProgram first = synth.record(0);
        std::memset(first.name, 0, sizeof first.name);
        ASSERT_EQ(recordBytes(unnamed), recordBytes(first)) << "program " << n;
    }
    char text[32];
    EXPECT_FALSE(synth->getProgramNameIndexed(0, 128, text));
    EXPECT_FALSE(synth->getProgramNameIndexed(0, -1, text));
}

TEST(DefaultBank, DisplayTexts) {
    CSynthFixture synth;
    // The fixture's buffer holds eight characters and a terminator, which "22050.00" and
    // "1.000000" fill completely. Index 63 is the last parameter and 64 the first one past the
    // table.
    const struct {
        int index;
        const char* text;
    } cases[] = {
        {6, "22050.00"},  {0, "1.000000"}, {1, "0.500000"}, {33, "0.010000"}, {10, "Off"},
        {14, "Saw"},      {44, "Sine"},    {15, "32768"},   {19, "12"},       {26, "-12"},
        {50, "1"},        {48, "Volume"},  {2, "0"},        {49, "0"},        {4, "None"},
        {5, "Low"},       {8, "Off"},      {9, "0.100000"}, {11, "20"},       {45, "32768"},
        {63, "0.000000"}, {64, "Unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display(*synth, c.index), c.text) << c.index;
    }
}

TEST(DefaultBank, CutoffKeepsItsHertzAtAnotherRate) {
    CSynthFixture synth;
    synth->setSampleRate(48000.0f);
    for (int n = 0; n < kNumPrograms; ++n) {
        const SynthProgram& record = synth.record(n);
        ASSERT_EQ(record.cutoff, 22050.0f);
    }
    // The record holds hertz, so a new rate changes just the normalized reading: 22050 / 24000 =
    // 0.91875, which is expected cut to thousandths, not rounded to 0.919.
    EXPECT_EQ(synth->getParameter(6), 0.918f);
}

TEST(SetParameter, WritesTheRecordAndTheEngineSettingsTogether) {
    CSynthFixture synth;
    synth->setParameter(4, kDirty); // a filter type with modes, so the mode is stored as given
    for (int index = 0; index < kNumParams; ++index) {
        // Another type here would decide what the mode at index 5 may store in the next pass.
        if (index == 4) {
            continue;
        }
        const ParameterInfo& info = *findParameter(index);
        synth->setParameter(index, 0.75f);
        // The expected reading goes through the field and back, because a field with whole steps
        // cannot return exactly 0.75. 22050 is half the 44100 Hz sample rate, the top of the
        // cutoff's range.
        EXPECT_EQ(synth->getParameter(index),
                  normalizedFromField(info, fieldFromNormalized(info, 0.75f, 22050.0f), 22050.0f))
            << index;
        const FieldValue record = readField(info, synth.record(0));
        const FieldValue live = readField(info, synth.live());
        if (index == 6) {
            // The playing cutoff only ramps toward the new value.
            EXPECT_EQ(synth.voice().cutoffState().target(), record.real);
            // Taking the settings moves the ramp's target; no block has been rendered, so its
            // value is still the default.
            EXPECT_EQ(synth.voice().cutoffState().value(), 22050.0f);
        }
        EXPECT_EQ(live.whole, record.whole) << index;
        EXPECT_EQ(live.real, record.real) << index;
    }
}

TEST(SetParameter, FilterModeFollowsTheFilterType) {
    CSynthFixture synth;
    // A type without modes stores mode 0 whatever is asked.
    synth->setParameter(4, kMoog);
    synth->setParameter(5, 1.0f);
    EXPECT_EQ(synth.record(0).filterMode, 0);
    EXPECT_EQ(synth.live().filterMode, 0);
    EXPECT_EQ(synth->getParameter(5), 0.0f);
    EXPECT_EQ(display(*synth, 5), "Low");

    // The type comes first because the mode is converted against the type stored at that moment.
    // With modes available, 1.0 selects the last one, 3.
    synth->setParameter(4, kDirty);
    synth->setParameter(5, 1.0f);
    EXPECT_EQ(synth.record(0).filterMode, 3);
    EXPECT_EQ(static_cast<int>(synth.voice().filterBank().mode(filterTypeFromIndex(1))), 3);
    EXPECT_EQ(display(*synth, 5), "Notch");
}

TEST(SetParameter, TypeChangeHandsTheStoredModeToTheNewUnit) {
    CSynthFixture synth;
    synth->setParameter(4, kDirty);
    synth->setParameter(5, 0.5f); // Dirty, mode 2 "High"
    ASSERT_EQ(synth.record(0).filterMode, 2);
    ASSERT_EQ(synth.voice().filterBank().mode(FilterType::kDirty), FilterMode::kHigh);

    synth->setParameter(4, kCh12db);
    EXPECT_EQ(static_cast<int>(synth.voice().filterBank().mode(filterTypeFromIndex(4))), 2);
    EXPECT_EQ(display(*synth, 5), "High");

    // A type without modes pushes nothing and keeps the stored mode.
    synth->setParameter(4, kMoog);
    EXPECT_EQ(synth.record(0).filterMode, 2);
    // Each type's unit holds its own mode, so passing through Moog leaves the Dirty unit at the
    // mode it was given.
    EXPECT_EQ(synth.voice().filterBank().mode(FilterType::kDirty), FilterMode::kHigh);

    // A stored mode beyond the list reaches the unit limited to 0..3 (a record of a loaded bank
    // keeps it until a type change stores it).
    synth.loadChangedBank([](SynthProgram* records) {
        // Program 1 copies the Moog type and gets a mode that setParameter would not store.
        // Selecting Ch12db then limits 9 to 3 in the unit, the record and the live settings alike.
        records[1] = records[0];
        records[1].filterMode = 9;
    });
    synth->setProgram(1);
    synth->setParameter(4, kCh12db);
    EXPECT_EQ(static_cast<int>(synth.voice().filterBank().mode(filterTypeFromIndex(4))), 3);
    EXPECT_EQ(synth.record(1).filterMode, 3);
    EXPECT_EQ(synth.live().filterMode, 3);
}

TEST(SetParameter, SideEffectsReachTheUnitsAndDerivedCounts) {
    CSynthFixture synth;
    synth->setParameter(9, 0.2f); // 1 s glide
    // 1 s at 44100 Hz is 44100 samples; the 100 ms step below is 4410.
    EXPECT_EQ(synth.voice().glideState().lengthInSamples(), 44100.0f);
    synth->setParameter(11, 0.2f); // 100 ms steps
    EXPECT_EQ(synth.voice().arpeggiatorState().stepLength(), 4410);

    // Changing "Env1 A" also re-sends the modulation envelope's times.
    synth.engine().exchange().incoming().modEnvelope.attack = 1.0f;
    synth->setParameter(33, 0.1f);
    EXPECT_EQ(synth.voice().ampEnvelopeUnit().getAttackSamples(), 44100);
    EXPECT_EQ(synth.voice().modEnvelopeUnit().getAttackSamples(), 44100);
}

// Each LFO parameter reaches the LFO through its own setter. Re-sending all four settings on a
// change of wave, pulse width or trigger would put the unmodulated speed back into an LFO whose
// speed a modulation slot is driving.
TEST(SetParameter, LfoWaveWidthAndTriggerLeaveAModulatedLfoSpeedAlone) {
    CSynthFixture synth;
    synth->setParameter(47, 1.0f / 6.0f);   // M1 source "Vel."
    synth->setParameter(48, 14.0f / 16.0f); // M1 destination "L1Spd."
    synth->setParameter(49, 1.0f);          // amount 100
    // The slot acts on the LFO while a block renders, so a note at full velocity and one block are
    // needed before the increment is read.
    synth.midi(0x90, 60, 127);
    synth.render(64);
    const int modulated = synth.voice().lfoUnit().getIncrement();
    CLfo unmodulated;
    unmodulated.setSpeed(synth.live().lfoSpeed);
    // Without a difference here, the checks in the loop would pass even if the plain speed were
    // put back.
    ASSERT_NE(modulated, unmodulated.getIncrement());

    const struct {
        int index;
        float x;
    } changes[] = {{44, 0.2f}, {45, 0.25f}, {46, 1.0f}};
    for (const auto& c : changes) {
        synth->setParameter(c.index, c.x);
        EXPECT_EQ(synth.voice().lfoUnit().getIncrement(), modulated) << c.index;
    }
    EXPECT_EQ(synth.voice().lfoUnit().getWave(), CLfo::kPulse);
    // A quarter of 65536; the default of one half displays as 32768.
    EXPECT_EQ(synth.voice().lfoUnit().getPulseWidth(), 16384);
    EXPECT_TRUE(synth.voice().lfoUnit().getTrigger());

    // The speed parameter itself does replace the modulated increment. No block follows before the
    // check, so the slot has not yet driven the speed again.
    synth->setParameter(43, 0.5f); // 25 Hz
    CLfo expected;
    expected.setSpeed(25.0f);
    EXPECT_EQ(synth.voice().lfoUnit().getIncrement(), expected.getIncrement());
}

TEST(SetParameter, IndexOutsideTheTableStoresNothingButReachesTheEditor) {
    CSynthFixture synth;
    // Byte snapshots of the bank and the live settings show a stray write to any field, not just
    // to one near the table's ends.
    const auto bank = synth.bankBytes();
    const auto live = synth.liveBytes();
    synth.editor().calls.clear();
    for (int index : {64, -1, 1000}) {
        synth->setParameter(index, 0.3f);
        EXPECT_EQ(synth->getParameter(index), 0.0f);
    }
    EXPECT_EQ(synth.bankBytes(), bank);
    EXPECT_EQ(synth.liveBytes(), live);
    ASSERT_EQ(synth.editor().calls.size(), 3u);
    EXPECT_EQ(synth.editor().calls[0].index, 64);
    EXPECT_EQ(synth.editor().calls[0].value, 0.3f);
}

TEST(SetParameter, EditorReceivesTheUnconvertedValue) {
    CSynthFixture synth;
    synth.editor().calls.clear();
    // 0.3 is not a whole eighth (0.3 * 8 = 2.4), so a value converted to a type and back would
    // differ from what the editor must get. A type change also may not cause a second call for the
    // mode.
    synth->setParameter(4, 0.3f);
    ASSERT_EQ(synth.editor().calls.size(), 1u);
    EXPECT_EQ(synth.editor().calls[0].index, 4);
    EXPECT_EQ(synth.editor().calls[0].value, 0.3f);
}

TEST(SetParameter, OwnReadingLeavesEveryFieldOfTheDefaultProgramAsItIs) {
    CSynthFixture synth;
    const auto bank = synth.bankBytes();
    for (int index = 0; index < kNumParams; ++index) {
        // Reading and writing back must be lossless for the default program, byte for byte,
        // including fields whose readings pass through whole steps.
        synth->setParameter(index, synth->getParameter(index));
    }
    EXPECT_EQ(synth.bankBytes(), bank);
}

} // namespace
