/*
 * Checks the per-rate synthesis tables and the rate-independent ones, both by shape and bit for
 * bit. A pitch in cents leads to a band key, the key to a pair index, and the index to one saw and
 * one parabola table, and the tests check each of these links. The band-limited waves are compared
 * with a slow reference: harmonicCounts derives how many harmonics each pair holds, and directSum
 * adds up that many. Tolerances allow for rounding there, while hashes pin the exact bits. Most
 * tests reach a set through a handle, which must outlive every reference taken from it.
 */
#include "units/synth_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSize = SynthTables::kWaveSize;

// Harmonic count of every wavetable pair, from the semitone walk: a new pair wherever the
// number of harmonics below Nyquist changes.
std::vector<int> harmonicCounts(const SynthTables& set) {
    // Counts only fall as the pitch rises, so comparing with the last entry is enough to find a
    // new pair, and a position in the result is also the pair's index in the set.
    std::vector<int> counts;
    const float nyquist = set.sampleRate() * 0.5f;
    for (int s = 0; s < SynthTables::kSemitoneCount; ++s) {
        // The cast drops the fraction, leaving whole harmonics below Nyquist: at 44100, 22050 /
        // 6.875 = 3207.27 gives 3207 for semitone 0. A fundamental above Nyquist gives 0, a pair
        // without harmonics.
        const int t = static_cast<int>(nyquist / set.pitchFrequency[100 * s]);
        if (counts.empty() || counts.back() != t)
            counts.push_back(t);
    }
    return counts;
}

// The wavetable pair as a direct harmonic sum in float, one pass of 4096 samples per harmonic.
struct DirectPair {
    std::vector<float> saw = std::vector<float>(kSize, 0.0f);
    // The parabola's mean, pi squared / 3, is its starting value because the harmonics added later
    // average to zero. The saw has no such constant.
    std::vector<float> parabola = std::vector<float>(kSize, kPi* kPi / 3.0f);
};

// Takes a harmonic count t of 0 or more. With t = 0 the step below is a float division by zero,
// but the loop never runs, so the result is a zero saw and a constant parabola.
DirectPair directSum(int t) {
    std::vector<float> sine(kSize);
    const float twoPi = 2.0f * kPi;
    for (int k = 0; k < kSize; ++k) {
        const float angle = static_cast<float>(k) * (twoPi * (1.0f / 4096.0f));
        sine[k] = static_cast<float>(std::sin(static_cast<double>(angle)));
    }
    DirectPair pair;
    const float angleStep = (kPi * 0.5f) / static_cast<float>(t);
    for (int h = 1; h <= t; ++h) {
        const float angle = static_cast<float>(h - 1) * angleStep;
        const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
        // A squared cosine fades the upper harmonics: the first has weight 1 and the weights fall
        // towards 0 at harmonic t. With t = 2 the second harmonic has angle pi / 4 and weight 0.5.
        const float g = c * c;
        const float sawWeight = g / static_cast<float>(h);
        // Alternating signs over h squared build x squared for x from -pi to pi, with its minimum
        // at sample 0 and its maximum at sample 2048.
        const float parabolaWeight = ((h & 1) ? -4.0f : 4.0f) * (g / static_cast<float>(h * h));
        for (int k = 0; k < kSize; ++k) {
            // Harmonic h is read from the one sine period by stepping h samples at a time. The
            // index is wrapped as an integer, so its phase gathers no rounding error.
            const float sawTerm = sawWeight * sine[(h * k) % kSize];
            pair.saw[k] = pair.saw[k] + sawTerm;
            // An offset of 1024, a quarter of the 4096 samples, turns the sine into a cosine.
            const float parabolaTerm = parabolaWeight * sine[(1024 + h * k) % kSize];
            pair.parabola[k] = pair.parabola[k] + parabolaTerm;
        }
    }
    return pair;
}

float peak(const std::vector<float>& values) {
    float m = 0.0f;
    for (float v : values)
        m = std::fmax(m, std::fabs(v));
    return m;
}

// One expected row of the pitch arrays. The step through a 4096-sample table is increment +
// fraction / 65536: 440 Hz at 44100 needs 440 * 4096 / 44100 = 40.867, stored as 40 and 56827. The
// key is twice the frequency with its fraction dropped, here 880.
struct PitchCase {
    int cents;
    int increment;
    int fraction;
    int key;
    int pair;
};

class PitchAt44100 : public testing::TestWithParam<PitchCase> {};

TEST_P(PitchAt44100, StepKeyAndPair) {
    const CSynthTablesHandle held(44100.0f);
    const SynthTables& set = *held;
    const PitchCase& p = GetParam();
    EXPECT_EQ(set.pitchIncrement[p.cents], p.increment);
    EXPECT_EQ(set.pitchIncrementFraction[p.cents], p.fraction);
    EXPECT_EQ(set.pitchBandKey[p.cents], p.key);
    EXPECT_EQ(set.bandTableIndex[p.key], p.pair);
}

// The last two cases straddle a band edge: one cent moves the key from 22350 to 22363 and the pair
// from 106, with one harmonic, to 107, with none.
INSTANTIATE_TEST_SUITE_P(Cases, PitchAt44100,
                         testing::Values(PitchCase{7200, 40, 56827, 880, 72},
                                         PitchCase{0, 0, 41847, 13, 0},
                                         PitchCase{14399, 2613, 64560, 56287, 107},
                                         PitchCase{12800, 1037, 62936, 22350, 106},
                                         PitchCase{12801, 1038, 36672, 22363, 107}));

TEST(SynthTables, PitchFrequencyFollowsCents) {
    const CSynthTablesHandle held(44100.0f);
    const SynthTables& set = *held;
    // 7200 cents are six octaves, so the scale starts at 440 / 64 = 6.875 Hz. The last entry lies
    // one cent below twelve octaves, 28160 Hz.
    EXPECT_EQ(set.pitchFrequency[0], 6.875f);
    EXPECT_EQ(set.pitchFrequency[7200], 440.0f);
    EXPECT_NEAR(set.pitchFrequency[14399], 28144.0f, 1.0f);
}

TEST(SynthTables, BandIndexRangesAt44100) {
    const CSynthTablesHandle held(44100.0f);
    const SynthTables& set = *held;
    ASSERT_EQ(set.bandTableCount, 108);
    struct Range {
        int first;
        int last;
        int pair;
    };
    // The upper edges are the keys of the semitones where a pair first appears. Semitone 128,
    // about 11175 Hz, is the first with a single harmonic, so pair 106 ends at key 22350.
    for (const Range& r : {Range{0, 13, 0}, Range{14, 14, 1}, Range{14917, 14917, 105},
                           Range{14918, 22350, 106}, Range{22351, 65535, 107}}) {
        for (int key = r.first; key <= r.last; ++key)
            ASSERT_EQ(set.bandTableIndex[key], r.pair) << "key " << key;
    }
}

TEST(SynthTables, PairCountFollowsNyquist) {
    for (const auto& [rate, count] : {std::pair{44100.0f, 108}, std::pair{48000.0f, 110}}) {
        const CSynthTablesHandle held(rate);
        const SynthTables& set = *held;
        EXPECT_EQ(set.bandTableCount, count) << rate;
        const std::vector<int> counts = harmonicCounts(set);
        EXPECT_EQ(static_cast<int>(counts.size()), count);
        // This holds at these two rates because the top semitone, about 26580 Hz, lies above both
        // Nyquist frequencies.
        EXPECT_EQ(counts.back(), 0);
        EXPECT_EQ(counts[counts.size() - 2], 1);
    }
    EXPECT_EQ(harmonicCounts(*CSynthTablesHandle(44100.0f)).front(), 3207);
}

// The FFT build against the direct float sum, normalised by the direct table 0's peaks.
TEST(SynthTables, FastBuildMatchesDirectHarmonicSum) {
    for (float rate : {44100.0f, 48000.0f}) {
        const CSynthTablesHandle held(rate);
        const SynthTables& set = *held;
        const std::vector<int> counts = harmonicCounts(set);
        const DirectPair first = directSum(counts[0]);
        // Pair 0's peaks scale every pair, so the level differences between pairs are part of the
        // comparison.
        const float sawScale = peak(first.saw);
        // Dividing by half the peak and then subtracting 1 maps 0 .. peak to -1 .. 1.
        const float parabolaHalf = peak(first.parabola) * 0.5f;
        const int n = static_cast<int>(counts.size());
        // The richest pair, a middle one, the one with a single harmonic and the silent one.
        for (int pair : {0, n / 2, n - 2, n - 1}) {
            const DirectPair direct = pair == 0 ? first : directSum(counts[pair]);
            for (int k = 0; k < kSize; ++k) {
                ASSERT_NEAR(set.sawTables[pair][k], direct.saw[k] / sawScale, 1e-4)
                    << "rate " << rate << " pair " << pair << " k " << k;
                ASSERT_NEAR(set.parabolaTables[pair][k], direct.parabola[k] / parabolaHalf - 1.0f,
                            1e-4)
                    << "rate " << rate << " pair " << pair << " k " << k;
            }
        }
    }
}

TEST(SynthTables, NormalisedShapes) {
    const CSynthTablesHandle held(44100.0f);
    const SynthTables& set = *held;
    const float* saw = set.sawTables[0];
    const float* parabola = set.parabolaTables[0];
    EXPECT_EQ(peak(std::vector<float>(saw, saw + kSize)), 1.0f);
    EXPECT_NEAR(saw[0], 0.0f, 1e-6);
    EXPECT_NEAR(saw[2048], 0.0f, 1e-6);
    EXPECT_GT(saw[8], 0.9f);     // falls from about +1 just after 0 ...
    EXPECT_LT(saw[4088], -0.9f); // ... to about -1 just before the wrap
    EXPECT_NEAR(parabola[0], -1.0f, 1e-5);
    EXPECT_NEAR(parabola[2048], 1.0f, 1e-6);
    const int silent = set.bandTableCount - 1;
    for (int k = 0; k < kSize; ++k) {
        ASSERT_EQ(set.sawTables[silent][k], 0.0f);
        // Only the mean remains without harmonics: (pi squared / 3) / (pi squared / 2) - 1 = -1/3.
        ASSERT_NEAR(set.parabolaTables[silent][k], -1.0f / 3.0f, 1e-3);
    }
}

// The steady oscillators read a value and its successor without wrapping: the last value's
// successor is the copy of the first after each period.
TEST(SynthTables, EveryPeriodIsFollowedByItsFirstValue) {
    for (float rate : {44100.0f, 96000.0f}) {
        const CSynthTablesHandle held(rate);
        const SynthTables& set = *held;
        for (int pair = 0; pair < set.bandTableCount; ++pair) {
            ASSERT_EQ(set.sawTables[pair][kSize], set.sawTables[pair][0]) << rate << " " << pair;
            ASSERT_EQ(set.parabolaTables[pair][kSize], set.parabolaTables[pair][0])
                << rate << " " << pair;
        }
        const float* sine = set.fixed().sine65536;
        EXPECT_EQ(sine[SynthFixedTables::kFineSize], sine[0]);
    }
}

TEST(SynthFixedTables, Values) {
    const SynthFixedTables& fixed = SynthFixedTables::instance();
    EXPECT_EQ(fixed.pulseOffsetTable[2048], 2048);
    EXPECT_EQ(fixed.pulseOffsetTable[0], 4096);
    EXPECT_EQ(fixed.pulseDcTable[2048], 0.0f);
    EXPECT_EQ(fixed.pulseDcTable[0], -1.0f);
    // The DC runs as index / 2048 - 1, so the last step stays just short of +1.
    EXPECT_EQ(fixed.pulseDcTable[4095], 4095.0f / 2048.0f - 1.0f);
    EXPECT_EQ(fixed.bipolarRamp[0], -1.0f);
    EXPECT_EQ(fixed.bipolarRamp[32768], 0.0f);
    EXPECT_EQ(fixed.bipolarRamp[65535], 32767.0f / 32768.0f);
    EXPECT_EQ(fixed.sine65536[0], 0.0f);
    EXPECT_EQ(fixed.sine65536[16384], 1.0f);
    EXPECT_EQ(fixed.sine65536[49152], -1.0f);
}

// FNV-1a over the bytes of values.
struct CValueHash {
    uint64_t value = 14695981039346656037ull;
    // count is in elements, not bytes. Each call continues from the current value, so the order of
    // the calls is part of the result.
    template <typename T> void add(const T* values, int count) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(values);
        for (std::size_t i = 0; i < sizeof(T) * static_cast<std::size_t>(count); ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
};

// Every value a reader of the set can see: the pitch arrays, the band key map and each valid
// wavetable pair with the copy after its period.
uint64_t hashOf(const SynthTables& set) {
    constexpr int kPitches = SynthTables::kPitchCount;
    CValueHash hash;
    hash.add(&set.bandTableCount, 1);
    hash.add(set.pitchFrequency, kPitches);
    hash.add(set.pitchIncrement, kPitches);
    hash.add(set.pitchIncrementFraction, kPitches);
    hash.add(set.pitchBandKey, kPitches);
    hash.add(set.bandTableIndex, SynthTables::kBandKeyCount);
    hash.add(set.pitchPhaseStep, kPitches);
    hash.add(set.pitchWaveOffset, kPitches);
    // Stops at bandTableCount, so rows past the valid pairs do not affect the hash.
    for (int pair = 0; pair < set.bandTableCount; ++pair) {
        hash.add(set.sawTables[pair], kSize + 1);
        hash.add(set.parabolaTables[pair], kSize + 1);
    }
    return hash.value;
}

// Every table value is the float the build has always given: a change to any operation of the
// build, its order or its rounding shows here (the shapes' tests above allow for rounding).
TEST(SynthTables, EveryValueIsTheFloatItWas) {
    const SynthFixedTables& fixed = SynthFixedTables::instance();
    CValueHash fixedHash;
    fixedHash.add(fixed.sine65536, SynthFixedTables::kFineSize + 1);
    fixedHash.add(fixed.bipolarRamp, SynthFixedTables::kFineSize);
    fixedHash.add(fixed.pulseOffsetTable, SynthFixedTables::kPulseWidthSteps);
    fixedHash.add(fixed.pulseDcTable, SynthFixedTables::kPulseWidthSteps);
    EXPECT_EQ(fixedHash.value, 0x93cec6de61f0df21ull);
    const std::pair<float, uint64_t> cases[] = {
        {44100.0f, 0xb7d09960fe88e731ull},
        {48000.0f, 0xf6a776b14988dea7ull},
        {96000.0f, 0xb87ac8e498147ba3ull},
        {192000.0f, 0xd1cc1c783eead8c1ull},
        {22050.0f, 0x12b3183b7d40869cull},
        {44101.0f, 0x803dd22701ada2d1ull},
        {SynthTables::kMinRate, 0x0cc94fe20d91c01cull},
        {SynthTables::kMaxRate, 0x79e42569c8efda8dull},
    };
    // build hands over a set of its own, freed after each comparison.
    for (const auto& [rate, hash] : cases)
        EXPECT_EQ(hashOf(*SynthTables::build(rate)), hash) << rate;
}

TEST(SynthTables, EachRateHasItsOwnSetAndBuildingOneLeavesOthersAlone) {
    const CSynthTablesHandle at44100(44100.0f);
    // A copy of the whole set, taken before the other rates are requested, for the byte comparison
    // below.
    const auto before = std::make_unique<SynthTables>(*at44100);
    const CSynthTablesHandle at48000(48000.0f);
    const CSynthTablesHandle at96000(96000.0f);
    EXPECT_NE(at44100.get(), at48000.get());
    EXPECT_NE(at48000.get(), at96000.get());
    EXPECT_EQ(at48000->sampleRate(), 48000.0f);
    EXPECT_EQ(CSynthTablesHandle(44100.0f).get(), at44100.get());
    EXPECT_EQ(std::memcmp(before.get(), at44100.get(), sizeof(SynthTables)), 0);
    EXPECT_EQ(&at44100->fixed(), &at48000->fixed());
}

TEST(SynthTables, NonsenseRatesAreBroughtIntoRange) {
    EXPECT_EQ(SynthTables::usableRate(std::nanf("")), 44100.0f);
    EXPECT_EQ(SynthTables::usableRate(0.0f), SynthTables::kMinRate);
    EXPECT_EQ(SynthTables::usableRate(-48000.0f), SynthTables::kMinRate);
    EXPECT_EQ(SynthTables::usableRate(INFINITY), SynthTables::kMaxRate);
    // Both temporary handles live until the comparison is done, so equal pointers mean one shared
    // set and not a reused address.
    EXPECT_EQ(CSynthTablesHandle(std::nanf("")).get(), CSynthTablesHandle(44100.0f).get());
    // The extremes still give bounded tables whose indices stay inside them.
    for (float rate : {SynthTables::kMinRate, SynthTables::kMaxRate}) {
        const std::unique_ptr<SynthTables> set = SynthTables::build(rate);
        ASSERT_GT(set->bandTableCount, 0);
        ASSERT_LE(set->bandTableCount, SynthTables::kMaxBandTables);
        // An index equal to the count would already select a row past the valid pairs.
        for (int key = 0; key < SynthTables::kBandKeyCount; ++key)
            ASSERT_LT(set->bandTableIndex[key], set->bandTableCount);
        for (int c = 0; c < SynthTables::kPitchCount; ++c)
            ASSERT_GE(set->pitchIncrement[c], 0);
    }
}

} // namespace
