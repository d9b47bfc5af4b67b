// Applying a program while the cutoff ramp of an earlier "Cutoff" change is still running.
#include "tests/engine/synth_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr VstInt32 kCutoffParameter = 6;

enum class Selection { kSetProgram, kMidiProgramChange };

class ProgramSelectedDuringCutoffRamp : public testing::TestWithParam<Selection> {
protected:
    void select(CSynthHarness& h, VstInt32 program) {
        if (GetParam() == Selection::kSetProgram)
            h->setProgram(program);
        else
            h.queue(0, 0xC0, program, 0);
    }
};

// The ramp toward the old program's cutoff must not carry on into the new program, which would
// end on the old target and play a cutoff that neither the record nor the display shows.
TEST_P(ProgramSelectedDuringCutoffRamp, NewProgramKeepsItsOwnCutoff) {
    CSynthHarness h;
    h->programs[1].cutoff = 5000.0f;
    h->setParameter(kCutoffParameter, 0.0f); // ramp 22050 Hz -> 0 Hz over 100 samples
    h.render(10);
    ASSERT_NE(h->cutoffStep, 0.0f);
    select(h, 1);
    h.render(200);
    EXPECT_EQ(h->currentProgram, 1);
    EXPECT_EQ(h->live.cutoff, 5000.0f);
    EXPECT_EQ(h->programs[1].cutoff, 5000.0f);
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramSelectedDuringCutoffRamp,
                         testing::Values(Selection::kSetProgram, Selection::kMidiProgramChange));

// A record with a NaN cutoff leaves a NaN ramp step behind the next "Cutoff" change; selecting
// a sane program brings the live cutoff back without waiting for the host to resume.
TEST(ProgramApply, SaneProgramEndsARampLeftByANaNCutoff) {
    CSynthHarness h;
    h->programs[2].cutoff = std::numeric_limits<float>::quiet_NaN();
    h->setProgram(2);
    h->setParameter(kCutoffParameter, 0.5f);
    h.render(16);
    h->setProgram(0);
    h.render(16);
    EXPECT_EQ(h->live.cutoff, 22050.0f);
    EXPECT_EQ(h->cutoffStep, 0.0f);
}

} // namespace
