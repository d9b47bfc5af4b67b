// Rates the tables cannot be built at, and a live cutoff gone to NaN: the instance must stay
// consistent with itself and come back under the "Cutoff" control.
#include "tests/engine/synth_harness.h"
#include "units/envelope.h"
#include "units/synth_tables.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The tables bring such rates into their usable range; the instance's own rate values (and
// with them the envelopes, LFO, arpeggio, glide and filters) must follow the same rate, or a
// note's pitch and its times disagree.
TEST(SampleRateOutsideTheTableRange, InstanceWorksAtTheRateOfItsTables) {
    for (float rate : {500.0f, 2000000.0f}) {
        CSynthHarness h;
        h->setSampleRate(rate);
        EXPECT_EQ(h->synthRate.sampleRate, h->tables->sampleRate()) << rate;
        CEnvelope atTableRate;
        atTableRate.setSampleRate(h->tables->sampleRate());
        const LiveSettings& l = h->live;
        atTableRate.setTimes(l.ampAttack, l.ampHold, l.ampDecay, l.ampSustain, l.ampRelease);
        EXPECT_EQ(h->ampEnvelope->getAttackSamples(), atTableRate.getAttackSamples()) << rate;
    }
}

// A record whose cutoff is NaN leaves the live cutoff NaN; a later "Cutoff" change must still
// set the filter's cutoff instead of ramping from NaN for ever.
TEST(CutoffRamp, ChangeAfterANaNLiveCutoffReachesItsTarget) {
    CSynthHarness h;
    h->programs[2].cutoff = std::numeric_limits<float>::quiet_NaN();
    h->setProgram(2);
    h->setParameter(6, 0.5f);
    h.render(200);
    EXPECT_EQ(h->live.cutoff, h->programs[2].cutoff);
    EXPECT_EQ(h->cutoffStep, 0.0f);
}

} // namespace
