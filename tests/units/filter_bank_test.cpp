// The filter bank: its rows agree with its units, the run form gives the per-sample samples, and
// a call for one type touches that unit only.
#include "units/filter_bank.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

SynthRate rateAt(float sampleRate) {
    SynthRate rate;
    rate.set(sampleRate);
    return rate;
}

std::vector<float> testSignal(int n) {
    std::vector<float> samples(static_cast<size_t>(n));
    // Eighteen samples high and nineteen low make a period of 37, about 1192 Hz at 44100; as 37
    // does not divide 64, the runs of 64 below start at different places in it.
    for (int k = 0; k < n; ++k)
        samples[static_cast<size_t>(k)] = (k % 37) < 18 ? 0.8f : -0.6f; // a bright square
    return samples;
}

// A plain cast without a range check, so index has to lie in 0 to kNumFilterTypes - 1;
// filterTypeFromIndex is the one that accepts other numbers.
FilterType typeAt(int32_t index) {
    return static_cast<FilterType>(index);
}

TEST(FilterBank, ModeReachesExactlyTheTypesWhoseRowTakesOne) {
    const SynthRate rate = rateAt(44100.0f);
    CFilterBank bank(&rate);
    for (int32_t index = 0; index < kNumFilterTypes; ++index) {
        const FilterType type = typeAt(index);
        bank.setMode(type, FilterMode::kNotch);
        // A type whose row takes no mode keeps kLow, so the kNotch given to it must have had no
        // effect.
        const FilterMode expected =
            filterTypeRow(type).takesMode ? FilterMode::kNotch : FilterMode::kLow;
        EXPECT_EQ(bank.mode(type), expected) << filterTypeRow(type).name;
    }
}

TEST(FilterBank, FilterParameterChangesOnlyTheTypesWhoseRowUsesIt) {
    const SynthRate rate = rateAt(44100.0f);
    // Starts at 1 because number 0 is kNone, which passes the signal through.
    for (int32_t index = 1; index < kNumFilterTypes; ++index) {
        const FilterType type = typeAt(index);
        CFilterBank low(&rate);
        CFilterBank high(&rate);
        low.setCutoff(type, 1000.0f, 0.5f, -1.0f);
        high.setCutoff(type, 1000.0f, 0.5f, 1.0f);
        const std::vector<float> input = testSignal(256);
        // One unequal sample among the 256 is enough for a type that uses the parameter; the
        // others must give equal samples throughout.
        bool differs = false;
        for (float x : input)
            differs = differs || low.process(type, x) != high.process(type, x);
        EXPECT_EQ(differs, filterTypeRow(type).usesParameter) << filterTypeRow(type).name;
    }
}

TEST(FilterBank, RunFormGivesThePerSampleSamplesForEveryTypeAndMode) {
    const SynthRate rate = rateAt(48000.0f);
    for (int32_t index = 0; index < kNumFilterTypes; ++index) {
        for (int32_t mode = 0; mode < kNumFilterModes; ++mode) {
            const FilterType type = typeAt(index);
            CFilterBank perSample(&rate);
            CFilterBank run(&rate);
            for (CFilterBank* bank : {&perSample, &run}) {
                bank->setMode(type, filterModeFromIndex(mode));
                bank->setCutoff(type, 700.0f, 0.8f, 0.3f);
            }
            std::vector<float> expected = testSignal(300);
            std::vector<float> actual = expected;
            for (float& x : expected)
                x = perSample.process(type, x);
            // Four runs of 64 and a last one of 44, so the filter state has to carry over from
            // call to call.
            for (int done = 0; done < 300; done += 64)
                run.processRun(type, actual.data() + done, done + 64 <= 300 ? 64 : 300 - done);
            EXPECT_EQ(actual, expected) << filterTypeRow(type).name << " mode " << mode;
        }
    }
}

TEST(FilterBank, NoneAndUnknownTypeNumbersPassTheSignalThrough) {
    const SynthRate rate = rateAt(44100.0f);
    CFilterBank bank(&rate);
    for (int32_t index : {0, -1, 8, 1000}) {
        const FilterType type = filterTypeFromIndex(index);
        EXPECT_EQ(type, FilterType::kNone);
        EXPECT_EQ(bank.process(type, 0.75f), 0.75f);
    }
    // Mode numbers out of range go to the nearest end, as -3 and 9 show, unlike type numbers,
    // which fall back to kNone.
    EXPECT_EQ(filterModeFromIndex(-3), FilterMode::kLow);
    EXPECT_EQ(filterModeFromIndex(9), FilterMode::kNotch);
}

TEST(FilterBank, CallsForOneTypeLeaveTheOtherUnitsUntouched) {
    const SynthRate rate = rateAt(44100.0f);
    CFilterBank bank(&rate);
    // This bank never sees the kMoog2 calls, so a unit that they changed in the other bank would
    // answer differently from its twin here.
    CFilterBank fresh(&rate);
    bank.setMode(FilterType::kMoog2, FilterMode::kHigh);
    bank.setCutoff(FilterType::kMoog2, 2000.0f, 0.7f, 0.0f);
    for (float x : testSignal(100))
        bank.process(FilterType::kMoog2, x);
    // Every other unit still answers exactly as a fresh one does.
    for (int32_t index = 1; index < kNumFilterTypes; ++index) {
        const FilterType type = typeAt(index);
        // kMoog2 itself has been run in one bank only and may rightly differ.
        if (type == FilterType::kMoog2)
            continue;
        // Both get the same settings first, so only a leftover state can set them apart.
        for (CFilterBank* b : {&bank, &fresh})
            b->setCutoff(type, 900.0f, 0.4f, 0.0f);
        for (float x : testSignal(200))
            ASSERT_EQ(bank.process(type, x), fresh.process(type, x)) << filterTypeRow(type).name;
    }
}

} // namespace
