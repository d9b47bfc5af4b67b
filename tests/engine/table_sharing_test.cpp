// Instances hold their rate's table set while they run at that rate; the sets of rates no
// instance uses any more are freed, but for one kept for a quick return.
#include "tests/engine/synth_harness.h"
#include "units/synth_tables.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Leaves one known unused set in the cache; returns the sets it then holds.
int settledSetCount() {
    { const CSynthTablesHandle settle(19000.0f); }
    return SynthTables::cachedSetCount();
}

// Instances get their set when the host gives the rate, not at construction.
TEST(TableSharing, AnInstanceBuildsOnlyTheSetOfTheHostsRate) {
    const int before = settledSetCount();
    CSynthHarness h;
    EXPECT_EQ(h.engine().tableSet(), nullptr);
    EXPECT_EQ(SynthTables::cachedSetCount(), before);
    h->setSampleRate(47000.0f);
    ASSERT_NE(h.engine().tableSet(), nullptr);
    EXPECT_EQ(h.engine().tableSet()->sampleRate(), 47000.0f);
    EXPECT_EQ(SynthTables::cachedSetCount(), before + 1);
}

// A host that never gives the rate nor resumes still hears the note, at the initial rate.
TEST(TableSharing, AnInstanceNeverGivenARateBuildsItsSetAtTheFirstBlock) {
    CSynthHarness h;
    h.noteOn(0, 60);
    h.render(256);
    ASSERT_NE(h.engine().tableSet(), nullptr);
    EXPECT_EQ(h.engine().tableSet()->sampleRate(), CEngine::kInitialSampleRate);
}

TEST(TableSharing, InstancesSweepingManyRatesHoldOnlyTheSetsInUse) {
    std::array<CSynthHarness, 3> instances;
    for (CSynthHarness& h : instances)
        h->setSampleRate(44100.0f);
    const int before = settledSetCount(); // the 44100 Hz set the instances hold, and one unused
    int most = 0;
    for (int r = 0; r < 40; ++r) {
        const float rate = 22050.0f + 4275.0f * static_cast<float>(r);
        for (CSynthHarness& h : instances) {
            h->setSampleRate(rate);
            most = std::max(most, SynthTables::cachedSetCount());
        }
        instances[0].noteOn(0, 60);
        instances[0].render(64); // the instance plays from its new set
    }
    EXPECT_LE(most, before + 1); // while they move, the old rate's set and the new one
    EXPECT_EQ(SynthTables::cachedSetCount(), before);
}

TEST(TableSharing, TwoInstancesAtOneRateShareOneSet) {
    CSynthHarness first;
    CSynthHarness second;
    first->setSampleRate(44100.0f);
    second->setSampleRate(44100.0f);
    const int before = settledSetCount();
    first->setSampleRate(96000.0f);
    const int withOne = SynthTables::cachedSetCount();
    second->setSampleRate(96000.0f);
    EXPECT_EQ(withOne, before + 1); // 96000 built, 44100 still in use by the second
    // 96000 shared by both, 44100 now the unused set in place of the settled one; a set of its
    // own for the second would make it one more.
    EXPECT_EQ(SynthTables::cachedSetCount(), before);
}

} // namespace
