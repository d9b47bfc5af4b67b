#include "units/synth_tables.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Rates no other test of this program holds, so every set here is built for the test.
constexpr float kFirstSweepRate = 20000.0f;
constexpr float kSweepStep = 4500.0f;
constexpr int kSweepRates = 40;
constexpr int kHolders = 3;

// Leaves the cache with one known unused set (any older unused set is freed by this release)
// and returns the number of sets it then holds: the sets held elsewhere plus that one.
int settledSetCount() {
    { const CSynthTablesHandle settle(19000.0f); }
    return SynthTables::cachedSetCount();
}

// Three instances sweep 40 rates together, each taking the new rate's set before letting go of
// the old one, as setSampleRate does: the cache never holds more than the set in use and one
// unused set, where keeping every rate's set would hold 40.
TEST(SynthTableCache, SweepingManyRatesKeepsOnlyTheSetInUseAndOneUnused) {
    const int before = settledSetCount();
    std::vector<CSynthTablesHandle> holders(kHolders);
    int most = 0;
    for (int r = 0; r < kSweepRates; ++r) {
        const float rate = kFirstSweepRate + kSweepStep * static_cast<float>(r);
        for (CSynthTablesHandle& holder : holders) {
            CSynthTablesHandle next(rate);
            holder = std::move(next);
            most = std::max(most, SynthTables::cachedSetCount());
        }
        ASSERT_EQ(holders[0]->sampleRate(), rate);
    }
    // The settled unused set, the previous rate's set and the new one, at the moment of a move.
    EXPECT_LE(most, before + 2);
    EXPECT_EQ(SynthTables::cachedSetCount(), before + 1); // last rate in use, previous unused
    holders.clear();
    EXPECT_EQ(SynthTables::cachedSetCount(), before); // the last rate is now the unused set
}

TEST(SynthTableCache, HoldersOfOneRateShareOneSet) {
    const int before = settledSetCount();
    const CSynthTablesHandle first(48000.0f);
    const CSynthTablesHandle second(48000.0f);
    EXPECT_EQ(first.get(), second.get());
    // Rates that are brought to the same usable rate share it too.
    EXPECT_EQ(CSynthTablesHandle(0.0f).get(), CSynthTablesHandle(-5.0f).get());
    EXPECT_LE(SynthTables::cachedSetCount(), before + 2); // 48000, and 1000 Hz unused
}

// The set a rate's last holder let go is still there when the rate comes back; a second unused
// set frees the first.
TEST(SynthTableCache, KeepsOneUnusedSetForAQuickReturn) {
    const int before = settledSetCount();
    const SynthTables* kept = nullptr;
    {
        const CSynthTablesHandle held(50000.0f);
        kept = held.get();
        EXPECT_EQ(SynthTables::cachedSetCount(), before + 1);
    }
    EXPECT_EQ(SynthTables::cachedSetCount(), before); // 50000 replaced the settled unused set
    const CSynthTablesHandle back(50000.0f);
    EXPECT_EQ(back.get(), kept);
    EXPECT_EQ(SynthTables::cachedSetCount(), before);
}

// Moves hand the share on: a set is let go exactly once, by the handle holding it last.
TEST(SynthTableCache, MovedHandlesReleaseTheirSetExactlyOnce) {
    const int before = settledSetCount();
    const CSynthTablesHandle stays(53000.0f);
    {
        CSynthTablesHandle moving(53000.0f);
        CSynthTablesHandle other(std::move(moving));
        EXPECT_EQ(moving.get(), nullptr);
        moving = std::move(other);
        CSynthTablesHandle& alias = moving;
        moving = std::move(alias);
        EXPECT_EQ(moving.get(), stays.get());
    }
    // Were 53000 let go twice, it would count as unused, and these two releases would free it.
    { const CSynthTablesHandle churn(54000.0f); }
    { const CSynthTablesHandle churn(55000.0f); }
    EXPECT_EQ(SynthTables::cachedSetCount(), before + 1); // 53000 in use, 55000 unused
    EXPECT_EQ(stays->sampleRate(), 53000.0f);
    EXPECT_EQ(stays->pitchFrequency[7200], 440.0f);
}

} // namespace
