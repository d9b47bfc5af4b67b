// Switching the filter type in the middle of a note: the unit left behind waits untouched, with
// its own state and coefficients, and the newly selected one filters in the program's mode.
#include "tests/engine/synth_harness.h"
#include "units/filter_dirty.h"
#include "units/filter_moog2.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float kDirty = 1.0f / 8.0f;
constexpr float kMoog2 = 3.0f / 8.0f;
constexpr float kHigh = 0.5f;

template <typename T> std::vector<unsigned char> bytesOf(const T& unit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&unit);
    return {bytes, bytes + sizeof unit};
}

TEST(FilterTypeSwitch, UnitLeftBehindWaitsWithItsStateAndCoefficients) {
    CSynthHarness synth;
    synth->resume();
    synth->setParameter(4, kMoog2);
    synth->setParameter(5, kHigh);
    synth->setParameter(6, 0.1f);
    synth->setParameter(7, 0.6f);
    synth.noteOn(0, 48, 100);
    synth.render(1000);
    ASSERT_EQ(synth.voice().filterBank().moog2Unit().getMode(), 2);
    ASSERT_EQ(synth.voice().filterBank().moog2Unit().getCutoff(), 2205.0f);

    const auto moog2 = bytesOf(synth.voice().filterBank().moog2Unit());
    const auto dirty = bytesOf(synth.voice().filterBank().dirtyUnit());
    synth->setParameter(4, kDirty);
    synth->setParameter(6, 0.5f); // new coefficients reach the selected unit only
    synth.render(1000);
    EXPECT_EQ(bytesOf(synth.voice().filterBank().moog2Unit()), moog2);
    EXPECT_NE(bytesOf(synth.voice().filterBank().dirtyUnit()), dirty);
    EXPECT_EQ(synth.voice().filterBank().dirtyUnit().getMode(), 2);
    EXPECT_EQ(synth.voice().filterBank().dirtyUnit().getCutoff(), 11025.0f);

    // Back on Moog2, the unit resumes from where it stood and follows the program again.
    const auto dirtyAfter = bytesOf(synth.voice().filterBank().dirtyUnit());
    synth->setParameter(4, kMoog2);
    synth.render(1000);
    EXPECT_EQ(bytesOf(synth.voice().filterBank().dirtyUnit()), dirtyAfter);
    EXPECT_EQ(synth.voice().filterBank().moog2Unit().getMode(), 2);
    EXPECT_EQ(synth.voice().filterBank().moog2Unit().getCutoff(), 11025.0f);
}

} // namespace
