/*
 * Checks the parameter table in both directions: a normalised value becomes a field of a
 * SynthProgram record, and that field becomes a reading and a display text again. A table of cases
 * drives the main test, which compares the record's raw bytes with hand-written offsets. The later
 * tests cover what a plain round trip misses: indices outside the table, the cutoff's grid, loaded
 * values outside their list or range, and NaN or huge inputs. Each test builds its own records, so
 * no test depends on another having run.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "plugin/parameter_table.h"
#include "plugin/parameter_texts.h"

namespace {

// Half of the 44100 Hz sample rate. The cutoff scales with it, so the cutoff rows below hold at
// this rate alone: x = 0.5 stores 11025 Hz.
constexpr float kNyquist44100 = 22050.0f;

// Field types as the record layout gives them.
enum FieldKind { F, I, B };

// One conversion to check. A parameter may have several rows, for its ends, its middle and its
// rounding. List parameters round to the nearest entry and stop at the last: for F.Type, with
// eight entries, 0.3 gives 2.4 and stores 2, 0.0625 gives 0.5 and stores 1, and 1.0 stores 7.
struct ParameterCase {
    int index;
    const char* name;
    const char* label;
    int offset; // byte offset of the field in the 332-byte record
    FieldKind kind;
    float x;
    // A double holds every int32_t and every float exactly, so one column serves all three kinds
    // and can be compared without a tolerance.
    double field; // value stored for x
    // Differs from x where the field is coarser than the input: F.Type at 0.3 stores 2, which
    // reads back as 2 / 8 = 0.25.
    float reading;
    const char* display;
};

// Offsets are those of the stored record layout, written out here on purpose: they are the
// file format, so a table entry pointing at the wrong field must fail.
const ParameterCase kCases[] = {
    {0, "Volume", "", 64, F, 0.2f, 1.0, 0.2f, "1.000000"},
    {1, "Panning", "", 68, F, 0.25f, 0.25, 0.25f, "0.250000"},
    {2, "Coarse", "Notes", 72, I, 0.0f, -50, 0.0f, "-50"},
    {2, "Coarse", "Notes", 72, I, 0.5f, 0, 0.5f, "0"},
    {2, "Coarse", "Notes", 72, I, 1.0f, 50, 1.0f, "50"},
    {3, "Fine", "Cents", 76, I, 0.25f, -50, 0.25f, "-50"},
    {3, "Fine", "Cents", 76, I, 1.0f, 100, 1.0f, "100"},
    {4, "F.Type", "", 88, I, 1.0f, 7, 0.875f, "Bw24db"},
    {4, "F.Type", "", 88, I, 0.0625f, 1, 0.125f, "Dirty"},
    {4, "F.Type", "", 88, I, 0.3f, 2, 0.25f, "Moog"},
    {4, "F.Type", "", 88, I, 0.0f, 0, 0.0f, "None"},
    {5, "F.Mode", "", 92, I, 1.0f, 3, 0.75f, "Notch"},
    {5, "F.Mode", "", 92, I, 0.25f, 1, 0.25f, "Band"},
    {6, "Cutoff", "Hz", 80, F, 0.5f, 11025.0, 0.5f, "11025.00"},
    {6, "Cutoff", "Hz", 80, F, 0.9999f, 0.999f * 22050.0f, 0.999f, "22027.95"},
    {6, "Cutoff", "Hz", 80, F, 1.0f, 22050.0, 1.0f, "22050.00"},
    {6, "Cutoff", "Hz", 80, F, 0.0f, 0.0, 0.0f, "0.000000"},
    {7, "Q", "", 84, F, 0.75f, 0.75, 0.75f, "0.750000"},
    {8, "G.Mode", "", 104, B, 0.5f, 1, 1.0f, "On"},
    {8, "G.Mode", "", 104, B, 0.49999f, 0, 0.0f, "Off"},
    {9, "G.Speed", "sec", 108, F, 0.5f, 2.5, 0.5f, "2.500000"},
    {10, "A.Mode", "", 96, I, 0.0f, -1, 0.0f, "Off"},
    {10, "A.Mode", "", 96, I, 1.0f, 7, 8.0f / 9.0f, "Quint2"},
    {10, "A.Mode", "", 96, I, 1.0f / 9.0f, 0, 1.0f / 9.0f, "Minor"},
    {11, "A.Speed", "ms", 100, I, 0.04f, 20, 0.04f, "20"},
    {11, "A.Speed", "ms", 100, I, 1.0f, 500, 1.0f, "500"},
    {12, "Coarse 1", "Notes", 168 + 4, I, 0.62f, 12, 0.62f, "12"},
    {13, "Fine 1", "Cents", 168 + 8, I, 0.5f, 0, 0.5f, "0"},
    {14, "Wave 1", "Shape", 168 + 12, I, 0.2f, 1, 0.2f, "Pulse"},
    {14, "Wave 1", "Shape", 168 + 12, I, 1.0f, 4, 0.8f, "Noise"},
    {15, "Pw 1", "%", 168 + 16, I, 1.0f, 65536, 1.0f, "65536"},
    {15, "Pw 1", "%", 168 + 16, I, 0.5f, 32768, 0.5f, "32768"},
    {16, "Volume 1", "", 168 + 0, F, 1.0f, 5.0, 1.0f, "5.000000"},
    {17, "Ring 1", "", 168 + 20, B, 1.0f, 1, 1.0f, "On"},
    {18, "Sync 1", "", 192 + 21, B, 0.5f, 1, 1.0f, "On"},
    {19, "Coarse 2", "Notes", 192 + 4, I, 0.38f, -12, 0.38f, "-12"},
    {20, "Fine 2", "Cents", 192 + 8, I, 0.0f, -100, 0.0f, "-100"},
    {21, "Wave 2", "Shape", 192 + 12, I, 0.4f, 2, 0.4f, "Tri"},
    {22, "Pw 2", "%", 192 + 16, I, 0.25f, 16384, 0.25f, "16384"},
    {23, "Volume 2", "", 192 + 0, F, 0.5f, 2.5, 0.5f, "2.500000"},
    {24, "Ring 2", "", 192 + 20, B, 0.75f, 1, 1.0f, "On"},
    {25, "Sync 2", "", 216 + 21, B, 0.9f, 1, 1.0f, "On"},
    {26, "Coarse 3", "Notes", 216 + 4, I, 0.51f, 1, 0.51f, "1"},
    {27, "Fine 3", "Cents", 216 + 8, I, 0.75f, 50, 0.75f, "50"},
    {28, "Wave 3", "Shape", 216 + 12, I, 0.6f, 3, 0.6f, "Sine"},
    {29, "Pw 3", "%", 216 + 16, I, 0.0f, 0, 0.0f, "0"},
    {30, "Volume 3", "", 216 + 0, F, 0.0f, 0.0, 0.0f, "0.000000"},
    {31, "Ring 3", "", 216 + 20, B, 1.0f, 1, 1.0f, "On"},
    {32, "Sync 3", "", 168 + 21, B, 1.0f, 1, 1.0f, "On"},
    {33, "Env1 A", "sec", 112, F, 0.25f, 2.5, 0.25f, "2.500000"},
    {34, "Env1 H", "sec", 120, F, 0.5f, 5.0, 0.5f, "5.000000"},
    {35, "Env1 D", "sec", 128, F, 1.0f, 10.0, 1.0f, "10.00000"},
    {36, "Env1 S", "", 136, F, 0.75f, 0.75, 0.75f, "0.750000"},
    {37, "Env1 R", "sec", 144, F, 0.125f, 1.25, 0.125f, "1.250000"},
    {38, "MEnv1 A", "sec", 116, F, 0.25f, 2.5, 0.25f, "2.500000"},
    {39, "MEnv1 H", "sec", 124, F, 0.5f, 5.0, 0.5f, "5.000000"},
    {40, "MEnv1 D", "sec", 132, F, 1.0f, 10.0, 1.0f, "10.00000"},
    {41, "MEnv1 S", "", 140, F, 0.5f, 0.5, 0.5f, "0.500000"},
    {42, "MEnv1 R", "sec", 148, F, 0.125f, 1.25, 0.125f, "1.250000"},
    {43, "L1 Speed", "Hz", 152, F, 0.5f, 25.0, 0.5f, "25.00000"},
    {44, "L1 Wave", "Shape", 156, I, 0.6f, 3, 0.6f, "Sine"},
    {45, "L1 Pw", "%", 160, I, 0.5f, 32768, 0.5f, "32768"},
    {46, "L1 Trig.", "", 164, B, 0.5f, 1, 1.0f, "On"},
    {47, "M1 Src.", "", 264 + 0, I, 1.0f, 5, 5.0f / 6.0f, "ME1xL1"},
    {47, "M1 Src.", "", 264 + 0, I, 0.2f, 1, 1.0f / 6.0f, "Vel."},
    {48, "M1 Dest.", "", 264 + 4, I, 1.0f, 15, 15.0f / 16.0f, "F.Param."},
    {48, "M1 Dest.", "", 264 + 4, I, 0.0f, 0, 0.0f, "Volume"},
    {49, "M1 Amnt.", "", 264 + 8, F, 0.0f, -100, 0.0f, "-100"},
    {49, "M1 Amnt.", "", 264 + 8, F, 0.5f, 0, 0.5f, "0"},
    {49, "M1 Amnt.", "", 264 + 8, F, 1.0f, 100, 1.0f, "100"},
    {50, "M1 Mul.", "", 264 + 12, F, 0.01f, 1, 0.01f, "1"},
    {50, "M1 Mul.", "", 264 + 12, F, 1.0f, 100, 1.0f, "100"},
    {51, "M2 Src.", "", 280 + 0, I, 0.5f, 3, 0.5f, "MEnv"},
    {52, "M2 Dest.", "", 280 + 4, I, 0.5f, 8, 0.5f, "Pitch1"},
    {53, "M2 Amnt.", "", 280 + 8, F, 0.25f, -50, 0.25f, "-50"},
    {54, "M2 Mul.", "", 280 + 12, F, 0.5f, 50, 0.5f, "50"},
    {55, "M3 Src.", "", 296 + 0, I, 4.0f / 6.0f, 4, 4.0f / 6.0f, "LFO"},
    {56, "M3 Dest.", "", 296 + 4, I, 2.0f / 16.0f, 2, 0.125f, "Cutoff"},
    {57, "M3 Amnt.", "", 296 + 8, F, 0.75f, 50, 0.75f, "50"},
    {58, "M3 Mul.", "", 296 + 12, F, 0.0f, 0, 0.0f, "0"},
    {59, "M4 Src.", "", 312 + 0, I, 2.0f / 6.0f, 2, 2.0f / 6.0f, "Ctrl 1"},
    {60, "M4 Dest.", "", 312 + 4, I, 14.0f / 16.0f, 14, 0.875f, "L1Spd."},
    {61, "M4 Amnt.", "", 312 + 8, F, 1.0f, 100, 1.0f, "100"},
    {62, "M4 Mul.", "", 312 + 12, F, 0.02f, 2, 0.02f, "2"},
    {63, "F.Param.", "", 328, F, 0.0f, -1.0, 0.0f, "-1.00000"},
    {63, "F.Param.", "", 328, F, 1.0f, 1.0, 1.0f, "1.000000"},
    {63, "F.Param.", "", 328, F, 0.5f, 0.0, 0.5f, "0.000000"},
};

// Reads the field straight from the record's bytes instead of through readField, so an error
// shared by writeField and readField still shows up. The copies through memcpy avoid reading the
// bytes through a pointer of another type.
double storedValue(const SynthProgram& record, int offset, FieldKind kind) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record) + offset;
    if (kind == B) {
        return *bytes;
    }
    if (kind == I) {
        int32_t v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    float v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

// The buffer holds 8 characters and the closing zero. Returning a string lets EXPECT_EQ compare
// the text and not the pointers.
std::string displayOf(int index, const SynthProgram& record) {
    char text[9];
    writeParameterDisplay(index, record, text);
    return text;
}

// Takes each row through the whole path: look up the entry, check its name and label, write the
// converted value, inspect the bytes, then read and display the field from that same record.
TEST(ParameterTable, EveryParameterConvertsReadsAndDisplays) {
    // Marks the parameters that have a row, so that one left out of the table of cases fails at
    // the end instead of going unnoticed.
    bool covered[kNumParams] = {};
    for (const ParameterCase& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " at x=" + std::to_string(c.x));
        const ParameterInfo* info = findParameter(c.index);
        // Stops the test here on failure, because info is dereferenced below.
        ASSERT_NE(info, nullptr);
        covered[c.index] = true;

        char text[9];
        writeParameterName(c.index, text);
        EXPECT_STREQ(text, c.name);
        writeParameterLabel(c.index, text);
        EXPECT_STREQ(text, c.label);

        // A new record for each row keeps one row's write from hiding a mistake in the next.
        SynthProgram record{};
        const SynthProgram untouched = record;
        writeField(*info, fieldFromNormalized(*info, c.x, kNyquist44100), record);
        // The comparison is exact, which is why the cutoff row for 0.9999 gives its expected value
        // as the float product 0.999f * 22050.0f and not as a rounded decimal.
        EXPECT_EQ(storedValue(record, c.offset, c.kind), c.field);
        // Only the field's own bytes change.
        SynthProgram expectOnlyField = untouched;
        // Switches are one byte and sit side by side: Ring 1 is at 188 and Sync 3 at 189. Copying
        // four bytes for a switch would also copy a stray write to its neighbour and hide it from
        // the comparison below.
        const int size = c.kind == B ? 1 : 4;
        std::memcpy(reinterpret_cast<unsigned char*>(&expectOnlyField) + c.offset,
                    reinterpret_cast<unsigned char*>(&record) + c.offset, size);
        // The expected record is the untouched one with this field's bytes patched in, so a
        // changed byte anywhere else in the record makes the two differ.
        EXPECT_EQ(std::memcmp(&expectOnlyField, &record, sizeof record), 0);

        EXPECT_EQ(normalizedFromField(*info, readField(*info, record), kNyquist44100), c.reading);
        EXPECT_EQ(displayOf(c.index, record), c.display);
    }
    for (int i = 0; i < kNumParams; ++i) {
        EXPECT_TRUE(covered[i]) << "no case for parameter " << i;
    }
}

// The table ends at 63, so 64 is the first index past it. The lookup returns null for such an
// index, yet the text writers must still fill the buffer: "Unknown" for the name and the display,
// empty text for the label.
TEST(ParameterTable, IndicesOutsideTheTable) {
    for (int index : {64, -1, 1000, INT32_MIN}) {
        EXPECT_EQ(findParameter(index), nullptr);
        char text[9];
        writeParameterName(index, text);
        EXPECT_STREQ(text, "Unknown");
        writeParameterLabel(index, text);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(displayOf(index, SynthProgram{}), "Unknown");
    }
}

// The cutoff reads back in steps of 0.001, rounded down. That makes the round trip delicate: if
// the stored float landed a hair below its step, the reading would drop to the step before, for
// example from 0.559 to 0.558. Every step is therefore tried at three rates.
TEST(ParameterTable, CutoffGridRoundTripIsExactAtCommonRates) {
    const ParameterInfo& cutoff = *findParameter(6);
    for (float nyquist : {22050.0f, 24000.0f, 48000.0f}) {
        for (int k = 0; k <= 1000; ++k) {
            // Dividing in double and rounding once gives the float nearest to k / 1000, the same
            // value a literal such as 0.559f has.
            const float x = static_cast<float>(k / 1000.0);
            SynthProgram record{};
            writeField(cutoff, fieldFromNormalized(cutoff, x, nyquist), record);
            const float reading = normalizedFromField(cutoff, readField(cutoff, record), nyquist);
            ASSERT_EQ(reading, x) << "k=" << k << " nyquist=" << nyquist;
            // Setting the reading again leaves the stored cutoff where it is.
            const float stored = record.cutoff;
            // Guards against drift: a host that reads the cutoff and writes the same value back
            // must not move it, however often it does so.
            writeField(cutoff, fieldFromNormalized(cutoff, reading, nyquist), record);
            ASSERT_EQ(record.cutoff, stored) << "k=" << k << " nyquist=" << nyquist;
        }
    }
    // Between two steps the reading is the step at or below.
    EXPECT_EQ(fromCutoff(22050.0f, 24000.0f), 0.918f);
    // 22049 / 22050 is about 0.99995. Rounding to the nearest step would give 1.0, while rounding
    // down gives 0.999.
    EXPECT_EQ(fromCutoff(22049.0f, 22050.0f), 0.999f);
}

// A loaded record can hold list values that no normalised input produces. Display and reading
// limit them to the nearest end of the list: wave 9 becomes entry 4, "Noise", which reads as 4 / 5
// = 0.8, and arpeggio mode -7 becomes -1, "Off".
TEST(ParameterTable, ListValuesOutsideTheirListReadAsTheEntryThatPlays) {
    SynthProgram record{};
    record.osc[0].wave = 9;
    record.arpMode = -7;
    record.filterType = INT32_MAX;
    record.mod[2].destination = INT32_MIN;
    EXPECT_EQ(displayOf(14, record), "Noise");
    EXPECT_EQ(normalizedFromField(*findParameter(14), readField(*findParameter(14), record),
                                  kNyquist44100),
              0.8f);
    EXPECT_EQ(displayOf(10, record), "Off");
    EXPECT_EQ(displayOf(4, record), "Bw24db");
    EXPECT_EQ(displayOf(56, record), "Volume");
    // valueName does no limiting of its own: the same wave 9 that displays as "Noise" above gives
    // empty text here.
    EXPECT_STREQ(valueName(ValueList::kWaveform, 9), "");
    EXPECT_STREQ(valueName(ValueList::kArpMode, INT32_MIN), "");
    EXPECT_STREQ(valueName(ValueList::kModSource, -1), "");
}

TEST(ParameterTable, SwitchByteOtherThanOneCountsAsOn) {
    SynthProgram record{};
    // With its top bit set, this byte would be negative as a signed char, so a check for values
    // above zero could miss it.
    record.lfoTrigger = 0x80;
    record.osc[2].ring = 2;
    EXPECT_EQ(displayOf(46, record), "On");
    EXPECT_EQ(displayOf(31, record), "On");
    const ParameterInfo& trigger = *findParameter(46);
    EXPECT_EQ(normalizedFromField(trigger, readField(trigger, record), kNyquist44100), 1.0f);
    // Setting the reading stores a plain 1, so the original byte, 0x80 here, is not kept the way
    // the next test keeps other fields.
    EXPECT_EQ(fieldFromNormalized(trigger, 1.0f, kNyquist44100).whole, 1);
}

// A reading is a rounded view of its field, so converting it back can move the value. fieldForSet
// also takes the current record and must return the field as it stands when the new value equals
// its present reading. The values below are ones that a plain conversion could disturb.
TEST(ParameterTable, SettingAFieldToItsOwnReadingKeepsItsExactValue) {
    SynthProgram record{};
    record.glideSpeed = 0.1f; // reads as 0.02, which converts to the float below 0.1
    record.ampAttack = 0.01f;
    record.coarse = 1000000000;  // far outside -50..50, its reading is not exact
    record.arpSpeed = -5;        // truncation toward zero would make it -4
    record.mod[0].amount = 3.7f; // amounts stay as loaded
    record.filterParam = -0.3f;
    for (int index : {9, 33, 2, 11, 49, 63}) {
        const ParameterInfo& info = *findParameter(index);
        const FieldValue before = readField(info, record);
        const float reading = normalizedFromField(info, before, kNyquist44100);
        const FieldValue after = fieldForSet(info, reading, record, kNyquist44100);
        // Compared as bits because float equality would accept -0.0 in place of 0.0.
        EXPECT_EQ(std::bit_cast<uint32_t>(after.real), std::bit_cast<uint32_t>(before.real))
            << index;
        // Both members are compared for every index, so the loop needs no case for whether a field
        // is a float or an integer.
        EXPECT_EQ(after.whole, before.whole) << index;
    }
    // The plain conversion would have moved the glide time.
    const ParameterInfo& glide = *findParameter(9);
    EXPECT_NE(fieldFromNormalized(glide, 0.02f, kNyquist44100).real, 0.1f);
    // A value other than the reading converts as usual.
    EXPECT_EQ(fieldForSet(glide, 0.5f, record, kNyquist44100).real, 2.5f);
}

// The exception to the rule before: lists, switches and the cutoff convert even their own reading,
// so setting it pulls a loaded value into range or onto the grid. Wave 9 becomes 4 and glide mode
// 7 becomes 1. The cutoff 12345.678 is 0.5599 of 22050, reads as 0.559 and is stored as that step.
TEST(ParameterTable, LimitingConversionsStillLimitTheirOwnReading) {
    SynthProgram record{};
    record.osc[1].wave = 9;
    record.glideMode = 7;
    record.cutoff = 12345.678f;
    const struct {
        int index;
        double expected;
    } cases[] = {{21, 4}, {8, 1}, {6, 0.559f * 22050.0f}};
    for (const auto& c : cases) {
        const ParameterInfo& info = *findParameter(c.index);
        const float reading = normalizedFromField(info, readField(info, record), kNyquist44100);
        const FieldValue set = fieldForSet(info, reading, record, kNyquist44100);
        // The conversion decides which member of the result carries the value. Widening either one
        // to double lets a single expected column serve both.
        const double value =
            fieldType(info.conversion) == FieldType::kFloat ? set.real : double(set.whole);
        EXPECT_EQ(value, c.expected) << c.index;
    }
}

// Converting NaN or an out-of-range float to an integer is undefined in C++, so the input must be
// limited before any such cast. Each parameter gets each value in a fresh record. Lists and
// switches must land in their range; the other conversions are only required to run and to give a
// display text that fits.
TEST(ParameterTable, HostileNormalisedValuesStayDefinedAndInRange) {
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max(),
                             1.0e12f,
                             -1.0e12f,
                             -0.5f,
                             1.5f};
    for (int index = 0; index < kNumParams; ++index) {
        const ParameterInfo& info = *findParameter(index);
        for (float x : hostile) {
            SynthProgram record{};
            writeField(info, fieldFromNormalized(info, x, kNyquist44100), record);
            const FieldValue v = readField(info, record);
            if (info.conversion == Conversion::kIndex) {
                EXPECT_GE(v.whole, 0);
                // The range is inclusive: it is itself an allowed index.
                EXPECT_LE(v.whole, info.range);
            } else if (info.conversion == Conversion::kArpIndex) {
                // The arpeggio list starts at -1, which is "Off", so it needs its own lower bound.
                EXPECT_GE(v.whole, -1);
                EXPECT_LE(v.whole, 7);
            } else if (info.conversion == Conversion::kSwitch) {
                EXPECT_TRUE(v.whole == 0 || v.whole == 1);
            }
            // The result is not compared; the call is there to run the reverse conversion on
            // whatever field the extreme input left behind.
            normalizedFromField(info, v, kNyquist44100);
            const std::string text = displayOf(index, record);
            EXPECT_LE(text.size(), 8u);
        }
    }
    // NaN switches on; NaN list values fall to the first entry.
    EXPECT_EQ(toSwitch(std::numeric_limits<float>::quiet_NaN()), 1);
    EXPECT_EQ(toIndex(std::numeric_limits<float>::quiet_NaN(), 7), 0);
}

} // namespace
