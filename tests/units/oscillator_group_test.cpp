// COscillator::renderGroup, and a group's steady stretches, against the same group rendered
// sample by sample (setPulseWidth, setPitch, render): every sample bit for bit, and the state
// each run leaves.
#include "units/oscillator.h"
#include "units/steady_wave.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kGroup = 3;
constexpr int kMaxPitch = SynthTables::kMaxPitch;

// A pitch or pulse width of oscillator j at sample k of the whole test.
using Pattern = std::function<int32_t(int j, int k)>;

// One test case: a sample rate and, for each oscillator of the group, a wave, whether it follows,
// and patterns for pitch and pulse width. An entry of sync belongs to the follower, not to its
// master.
struct GroupCase {
    std::string name;
    float rate;
    int waves[kGroup];
    bool sync[kGroup];
    Pattern pitch;
    Pattern pulseWidth;         // empty: the pulse widths stay as set before
    bool silentSecond;          // oscillator 1 renders without its samples
    bool onePitchArray = false; // every oscillator reads oscillator 0's pitches (one array)
};

// A deterministic walk of pseudo-random values in lo .. hi.
int32_t scattered(int j, int k, int32_t lo, int32_t hi) {
    // The value depends on j, k and the range alone, so a failing sample comes back on each run of
    // the test. The remainder covers lo to hi with both ends; hi must not lie below lo.
    uint32_t x = static_cast<uint32_t>(k) * 2654435761u + static_cast<uint32_t>(j) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return lo + static_cast<int32_t>(x % static_cast<uint32_t>(hi - lo + 1));
}

// Three oscillators linked in a circle, set up from a case. The links are the addresses of the
// ring's own elements, so a copy of a Ring would still follow the oscillators of the first one;
// RingPair therefore builds both rings in place.
struct Ring {
    COscillator osc[kGroup];
    explicit Ring(const SynthTables& set, const GroupCase& c)
        : osc{COscillator(set), COscillator(set), COscillator(set)} {
        // The voice's ring: each oscillator follows the one before it.
        osc[0].setLink(&osc[2]);
        // Within a sample the oscillators render in the order 0, 1, 2. So 1 and 2 can follow a
        // wrap of their master in the same sample, while 0 renders before its master 2 and follows
        // one sample later.
        osc[1].setLink(&osc[0]);
        osc[2].setLink(&osc[1]);
        for (int j = 0; j < kGroup; ++j) {
            osc[j].setWave(c.waves[j]);
            osc[j].setSync(c.sync[j]);
            // Cases without a pulse-width pattern keep these widths, 20000, 30000 and 40000, to
            // the end.
            osc[j].setPulseWidth(20000 + 10000 * j);
        }
    }
};

// Comparing bits tells 0.0 from -0.0 and lets a NaN equal the same NaN.
uint32_t bitsOf(float x) {
    uint32_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// These five values carry over into the next run. EXPECT rather than ASSERT lets one failure show
// all the values that differ.
void expectSameState(const COscillator& a, const COscillator& b, int j, int k) {
    EXPECT_EQ(a.getPhaseIndex(), b.getPhaseIndex()) << "oscillator " << j << " sample " << k;
    EXPECT_EQ(a.getPhaseFraction(), b.getPhaseFraction()) << "oscillator " << j << " sample " << k;
    EXPECT_EQ(a.getNoiseRegister(), b.getNoiseRegister()) << "oscillator " << j << " sample " << k;
    EXPECT_EQ(a.getPitch(), b.getPitch()) << "oscillator " << j << " sample " << k;
    EXPECT_EQ(a.getPulseWidth(), b.getPulseWidth()) << "oscillator " << j << " sample " << k;
}

// A group to test and the same group rendered sample by sample, on one table set.
struct RingPair {
    // Stays the first member: members are built in the order of declaration, and both rings take
    // *set in their constructors. It is also destroyed last, after the oscillators made from it.
    CSynthTablesHandle set;
    Ring tested;
    Ring bySample;
    explicit RingPair(const GroupCase& c) : set(c.rate), tested(*set, c), bySample(*set, c) {}
};

class OscillatorGroup : public testing::TestWithParam<GroupCase> {};

// Renders one ring with renderGroup and the other with setPulseWidth, setPitch and render, then
// compares every heard sample and the state after each run. An error in the state that no sample
// of the run shows is thus found at the end of that run.
TEST_P(OscillatorGroup, RendersAsSampleBySample) {
    const GroupCase& c = GetParam();
    RingPair rings(c);
    Ring& byRun = rings.tested;
    Ring& bySample = rings.bySample;
    // Runs of many lengths one after the other, so that each starts where the last left the
    // phases, the noise and the last wrap.
    const int lengths[] = {1, 3, 4, 7, 130, 2, 256, 5, 64, 129, 8, 33, 256, 1, 130};
    // The number of samples before the run, so that the patterns go on over the ends of runs. The
    // lengths add up to 1029. The changes of heldPitches at 300, 600 and 900 then fall inside a
    // run of 256, on the last sample of a run of 129 and on the second sample of the last run.
    int k0 = 0;
    for (const int n : lengths) {
        std::vector<int32_t> pitch[kGroup];
        std::vector<int32_t> width[kGroup];
        std::vector<float> out[kGroup];
        COscillator::RunInput input[kGroup];
        float* outs[kGroup];
        for (int j = 0; j < kGroup; ++j) {
            for (int k = 0; k < n; ++k) {
                pitch[j].push_back(c.pitch(j, k0 + k));
                if (c.pulseWidth)
                    width[j].push_back(c.pulseWidth(j, k0 + k));
            }
            out[j].assign(n, 0.0f);
            if (c.onePitchArray)
                pitch[j] = pitch[0];
            // With onePitchArray the three inputs hold the same address, not just equal values.
            // pitch[0] is full after the first pass and is not resized after that, so its address
            // stays valid. A null width leaves the pulse widths as they are.
            input[j] = {(c.onePitchArray ? pitch[0] : pitch[j]).data(),
                        c.pulseWidth ? width[j].data() : nullptr};
            // A null output asks for no samples from oscillator 1, but its phase, noise register
            // and wraps must still move on, for the state check and for a follower.
            outs[j] = c.silentSecond && j == 1 ? nullptr : out[j].data();
        }
        COscillator::renderGroup(byRun.osc, kGroup, input, outs, n);
        for (int k = 0; k < n; ++k) {
            for (int j = 0; j < kGroup; ++j)
                if (c.pulseWidth)
                    bySample.osc[j].setPulseWidth(width[j][k]);
            // Each pitch is set just before its own render, and the order of the renders decides
            // which followers see a wrap in the same sample.
            for (int j = 0; j < kGroup; ++j) {
                bySample.osc[j].setPitch(pitch[j][k]);
                const float expected = bySample.osc[j].render();
                // The reference renders an unheard oscillator too, since its own state and that of
                // its followers depend on it; there is just nothing to compare.
                if (outs[j] != nullptr) {
                    ASSERT_EQ(bitsOf(out[j][k]), bitsOf(expected))
                        << "oscillator " << j << " sample " << k0 + k;
                }
            }
        }
        for (int j = 0; j < kGroup; ++j)
            expectSameState(byRun.osc[j], bySample.osc[j], j, k0 + n);
        k0 += n;
    }
}

const int kSaw = COscillator::kSaw;
const int kPulse = COscillator::kPulse;
const int kTri = COscillator::kTri;
const int kSine = COscillator::kSine;
const int kNoise = COscillator::kNoise;

// Pitches 6000, 6700 and 7400, shifted by -4 to +4 and held for 37 samples at a time. At k = 74,
// oscillator 1 gets 6700 + 2 - 4 = 6698.
int32_t vibrato(int j, int k) {
    return 6000 + 700 * j + (k / 37) % 9 - 4;
}
int32_t sweepAcrossBands(int j, int k) {
    return (300 + 97 * k + 1500 * j) % (kMaxPitch + 1);
}
// Switches between the two ends every three samples. Adding j moves the switch: oscillator 0 first
// goes up at sample 3, oscillator 1 at 2 and oscillator 2 at 1, so they do not switch together.
int32_t jumps(int j, int k) {
    return ((k + j) / 3) % 2 == 0 ? 0 : kMaxPitch;
}
int32_t everywhere(int j, int k) {
    return scattered(j, k, -300, kMaxPitch + 300); // clamped by the oscillator
}
// One below the lowest pitch, 0, and the same at every sample: a steady pitch that has to be
// clamped too.
int32_t belowRange(int, int) {
    return -1;
}
int32_t aboveRange(int, int) {
    return kMaxPitch + 1;
}
// Oscillator 2 jumps about between 11000 and the top while 0 and 1 stay at 5000 and 5800. It is
// the master of 0, which thus follows wraps that come fast and unevenly.
int32_t fastLast(int j, int k) {
    return j == 2 ? scattered(j, k, 11000, kMaxPitch) : 5000 + 800 * j;
}
int32_t atZero(int, int) {
    return 0;
}
int32_t atTop(int, int) {
    return kMaxPitch;
}
// Constant and different for each oscillator, with 1 the lowest: it lies below its master 0 and
// below 2, which follows it.
int32_t ringPitches(int j, int) {
    const int32_t p[kGroup] = {7950, 6000, 7200};
    return p[j];
}
// The master climbs from 5000 to 8990 in steps of 10 and starts over after 400 samples. Its
// follower, oscillator 1, stays at 6100, so in the first climb the master is the slower one up to
// sample 109 and the faster one after sample 110.
int32_t syncSweep(int j, int k) {
    return j == 0 ? 5000 + (k % 400) * 10 : 4200 + 1900 * j;
}
// Each oscillator holds a pitch for 300 samples, so that some runs hold throughout and others
// change within; the last one is the fastest, a master that wraps every few samples.
int32_t heldPitches(int j, int k) {
    // Oscillator 1 changes sides against its master 0: 8700 over 6100, then 4800 under 7950, then
    // 6600 over 5000. After 900 samples the pattern starts again.
    const int32_t held[kGroup][3] = {{6100, 7950, 5000}, {8700, 4800, 6600}, {11200, 9000, 12500}};
    return held[j][(k / 300) % 3];
}
int32_t topMaster(int j, int) {
    return j == 2 ? kMaxPitch - 50 : 6000 + 1000 * j; // the master wraps every two or three samples
}
// Widths at, near and beyond both ends, with the middle among them, a new one for each sample.
// Each oscillator starts three places further on: at k = 0 they get 0, 65535 and -40.
int32_t widthEdges(int j, int k) {
    const int32_t w[] = {0, 15, 16, 65535, 65520, 32768, -40, 70000};
    return w[(k + 3 * j) % 8];
}
int32_t widthDrift(int j, int k) {
    return (2000 + 3 * k + 9000 * j) % 70000 - 1000; // holds its table step for a few samples
}
// Passes through the whole range in about 261 samples, with no width held from one sample to the
// next.
int32_t widthSweep(int j, int k) {
    return (k * 251 + j * 9000) % 65536;
}

// Each name becomes part of a test name, so it must be unique here and hold only letters, digits
// and underscores. Empty braces for sync mean that nobody follows, and for the pulse width that
// the widths from Ring stay. The cases for steps beyond a period need the low rate of 22050 Hz
// together with high pitches.
INSTANTIATE_TEST_SUITE_P(
    Cases, OscillatorGroup,
    testing::Values(
        GroupCase{"SawTriSineVibrato", 44100.0f, {kSaw, kTri, kSine}, {}, vibrato, {}, false},
        GroupCase{
            "PulseSawTriVibratoAt48000", 48000.0f, {kPulse, kSaw, kTri}, {}, vibrato, {}, false},
        GroupCase{"PulseNoiseSawAcrossBands",
                  44100.0f,
                  {kPulse, kNoise, kSaw},
                  {},
                  sweepAcrossBands,
                  {},
                  false},
        GroupCase{"JumpsBetweenZeroAndTop", 44100.0f, {kSaw, kPulse, kTri}, {}, jumps, {}, false},
        GroupCase{"ScatteredPitchesAllWaves",
                  48000.0f,
                  {kSine, kNoise, kPulse},
                  {},
                  everywhere,
                  widthSweep,
                  false},
        GroupCase{"PitchZero", 44100.0f, {kSaw, kNoise, kTri}, {}, atZero, {}, false},
        GroupCase{"PitchBelowRange", 44100.0f, {kSaw, kPulse, kTri}, {}, belowRange, {}, false},
        GroupCase{"PitchAboveRange", 44100.0f, {kSaw, kNoise, kSine}, {}, aboveRange, {}, false},
        GroupCase{"PitchTop", 44100.0f, {kPulse, kNoise, kSine}, {}, atTop, widthEdges, false},
        GroupCase{
            "PulseWidthEdges", 44100.0f, {kPulse, kPulse, kPulse}, {}, vibrato, widthEdges, false},
        GroupCase{
            "PulseWidthDrift", 44100.0f, {kPulse, kPulse, kSaw}, {}, vibrato, widthDrift, false},
        GroupCase{"PulseWidthSweep",
                  96000.0f,
                  {kPulse, kSaw, kPulse},
                  {},
                  sweepAcrossBands,
                  widthSweep,
                  false},
        GroupCase{"SteadyPitchesMovingWidths",
                  44100.0f,
                  {kPulse, kPulse, kPulse},
                  {},
                  ringPitches,
                  widthEdges,
                  false},
        GroupCase{"SteadyPitchesWidthSweepUnheardPulseAndSaw",
                  48000.0f,
                  {kPulse, kPulse, kSaw},
                  {},
                  ringPitches,
                  widthSweep,
                  true},
        GroupCase{"SteadyPitchBelowRangeMovingWidths",
                  44100.0f,
                  {kPulse, kTri, kPulse},
                  {},
                  belowRange,
                  widthDrift,
                  false},
        GroupCase{"SteadyTopPitchMovingWidthsBeyondAPeriod",
                  22050.0f,
                  {kPulse, kPulse, kNoise},
                  {},
                  atTop,
                  widthDrift,
                  false},
        GroupCase{"SteadyPulseMasterWithMovingWidths",
                  44100.0f,
                  {kPulse, kPulse, kSaw},
                  {false, true, false},
                  ringPitches,
                  widthSweep,
                  false},
        GroupCase{"FirstFollowsLastOneSampleLater",
                  44100.0f,
                  {kSaw, kSaw, kTri},
                  {true, false, false},
                  ringPitches,
                  {},
                  false},
        GroupCase{"FirstFollowsAFastLast",
                  44100.0f,
                  {kSaw, kSine, kNoise},
                  {true, false, false},
                  fastLast,
                  {},
                  false},
        GroupCase{"SecondFollowsFirstInTheSameSample",
                  44100.0f,
                  {kSaw, kPulse, kSaw},
                  {false, true, false},
                  syncSweep,
                  widthSweep,
                  false},
        GroupCase{"ChainOfFollowers",
                  44100.0f,
                  {kTri, kNoise, kSine},
                  {false, true, true},
                  syncSweep,
                  {},
                  false},
        GroupCase{"FollowersAtScatteredPitches",
                  44100.0f,
                  {kNoise, kSaw, kNoise},
                  {true, false, true},
                  everywhere,
                  {},
                  false},
        GroupCase{"HeldFollowersOfHeldMasters",
                  44100.0f,
                  {kTri, kPulse, kSine},
                  {true, true, false},
                  heldPitches,
                  {},
                  false},
        GroupCase{"HeldFollowerOfAnUnheardMaster",
                  44100.0f,
                  {kSaw, kPulse, kSaw},
                  {false, false, true},
                  heldPitches,
                  {},
                  true},
        GroupCase{"UnheardHeldFollowerOfAFastMaster",
                  44100.0f,
                  {kSaw, kSine, kPulse},
                  {false, true, false},
                  ringPitches,
                  {},
                  true},
        GroupCase{"HeldFollowerOfAMasterNearTheTop",
                  44100.0f,
                  {kPulse, kSaw, kSaw},
                  {true, false, false},
                  topMaster,
                  {},
                  false},
        GroupCase{"HeldNoiseFollower",
                  44100.0f,
                  {kNoise, kSaw, kTri},
                  {true, false, false},
                  heldPitches,
                  {},
                  false},
        GroupCase{"HeldNoiseFollowerOfASlowerMasterInTheSameSample",
                  44100.0f,
                  {kSaw, kPulse, kNoise},
                  {false, false, true},
                  heldPitches,
                  {},
                  false},
        GroupCase{"HeldFollowerWithStepsBeyondAPeriod",
                  22050.0f,
                  {kSaw, kTri, kPulse},
                  {true, false, false},
                  atTop,
                  {},
                  false},
        GroupCase{"EveryOscillatorFollows",
                  44100.0f,
                  {kSaw, kTri, kNoise},
                  {true, true, true},
                  ringPitches,
                  {},
                  false},
        GroupCase{"UnlinkedStepsBeyondAPeriodAt22050",
                  22050.0f,
                  {kTri, kSine, kPulse},
                  {},
                  jumps,
                  {},
                  false},
        GroupCase{"StepsBeyondAPeriodAt22050",
                  22050.0f,
                  {kNoise, kSaw, kPulse},
                  {false, true, false},
                  jumps,
                  widthEdges,
                  false},
        GroupCase{"SilentSteadyOscillatorMovesOn",
                  44100.0f,
                  {kSaw, kNoise, kPulse},
                  {},
                  ringPitches,
                  {},
                  true},
        GroupCase{"SilentSteadyOscillatorBeyondAPeriod",
                  22050.0f,
                  {kSaw, kNoise, kTri},
                  {},
                  atTop,
                  {},
                  true},
        GroupCase{"SilentOscillatorMovesOn",
                  44100.0f,
                  {kSaw, kNoise, kSaw},
                  {false, false, true},
                  sweepAcrossBands,
                  {},
                  true},
        GroupCase{"SilentOscillatorWithAMovingPitch",
                  44100.0f,
                  {kTri, kNoise, kSaw},
                  {},
                  vibrato,
                  {},
                  true},
        GroupCase{"SilentOscillatorAtScatteredPitches",
                  48000.0f,
                  {kSine, kNoise, kPulse},
                  {},
                  everywhere,
                  widthSweep,
                  true},
        GroupCase{"SilentOscillatorWithStepsBeyondAPeriod",
                  22050.0f,
                  {kSaw, kPulse, kTri},
                  {},
                  everywhere,
                  widthEdges,
                  true},
        GroupCase{"OnePitchArrayForAllWaves",
                  44100.0f,
                  {kTri, kPulse, kSaw},
                  {},
                  sweepAcrossBands,
                  widthDrift,
                  false,
                  true},
        GroupCase{"OnePitchArrayWithAFollowerAndAnUnheard",
                  44100.0f,
                  {kSaw, kSine, kNoise},
                  {false, true, false},
                  vibrato,
                  {},
                  true,
                  true},
        GroupCase{"OnePitchArrayBeyondAPeriod",
                  22050.0f,
                  {kSaw, kTri, kSine},
                  {},
                  everywhere,
                  {},
                  false,
                  true}),
    [](const testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

// A group at held pitches rendered as steady stretches (steadyStretch, stretchRun,
// finishSteadyStretch), each run at the pitches its first sample gives.
class OscillatorSteadyStretches : public testing::TestWithParam<GroupCase> {};

// Takes the other way through the oscillator, without renderGroup: ask for a stretch, render each
// oscillator's part of it on its own, then move the whole group on.
TEST_P(OscillatorSteadyStretches, RenderAsSampleBySample) {
    const GroupCase& c = GetParam();
    RingPair rings(c);
    const int lengths[] = {1, 3, 4, 7, 130, 2, 256, 5, 64, 129, 8, 33, 256, 1, 130, 300, 1000};
    int k0 = 0;
    for (const int n : lengths) {
        std::vector<float> out[kGroup];
        for (int j = 0; j < kGroup; ++j) {
            out[j].assign(n, 0.0f);
            // Pitches are set once per run, from its first sample, and changes of the pattern
            // within the run are passed over. The change of heldPitches at 300 thus first acts in
            // the run that starts at 403.
            rings.tested.osc[j].setPitch(c.pitch(j, k0));
            rings.bySample.osc[j].setPitch(c.pitch(j, k0));
        }
        for (int done = 0; done < n;) {
            const int stretch = COscillator::steadyStretch(rings.tested.osc, kGroup, n - done);
            // A result of 0 would keep done where it is, and the loop would never end.
            ASSERT_GT(stretch, 0) << "sample " << k0 + done;
            ASSERT_LE(stretch, n - done);
            for (int j = 0; j < kGroup; ++j) {
                SteadyWave wave;
                uint32_t phase = 0;
                uint32_t step = 0;
                // Gives the wave, phase and step for this stretch; all oscillators are read before
                // finishSteadyStretch moves their state on.
                ASSERT_TRUE(rings.tested.osc[j].stretchRun(wave, phase, step));
                float* const at = out[j].data() + done;
                // Noise comes from the oscillator's own register and not from a phase and a step,
                // so the oscillator renders it itself.
                if (wave.shape == kNoise)
                    rings.tested.osc[j].noiseRun(at, stretch);
                else
                    renderSteadyWave(wave, at, stretch, phase, step);
            }
            // Called once for the group, after all its samples are written, and with the same
            // length as the renders, or phases and noise would no longer match the samples.
            COscillator::finishSteadyStretch(rings.tested.osc, kGroup, stretch);
            done += stretch;
        }
        // The outer loop goes over samples, because a follower needs its master rendered up to the
        // same sample, or the one before, and no further.
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < kGroup; ++j)
                ASSERT_EQ(bitsOf(out[j][k]), bitsOf(rings.bySample.osc[j].render()))
                    << "oscillator " << j << " sample " << k0 + k;
        for (int j = 0; j < kGroup; ++j)
            expectSameState(rings.tested.osc[j], rings.bySample.osc[j], j, k0 + n);
        k0 += n;
    }
}

// The test body reads the rate, waves, sync and pitch of a case; pulseWidth, silentSecond and
// onePitchArray have no effect here. No case has a follower of a follower, since steadyStretch
// gives 0 for such a chain, which NoneWithoutAClosedForm checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, OscillatorSteadyStretches,
    testing::Values(
        GroupCase{"NobodyFollows", 44100.0f, {kSaw, kTri, kSine}, {}, heldPitches, {}, false},
        GroupCase{"FirstFollowsLastOneSampleLater",
                  44100.0f,
                  {kSine, kSaw, kTri},
                  {true, false, false},
                  heldPitches,
                  {},
                  false},
        GroupCase{"FirstFollowsAMasterNearTheTop",
                  48000.0f,
                  {kPulse, kSine, kSaw},
                  {true, false, false},
                  topMaster,
                  {},
                  false},
        GroupCase{"SecondFollowsFirstInTheSameSample",
                  44100.0f,
                  {kSaw, kTri, kPulse},
                  {false, true, false},
                  heldPitches,
                  {},
                  false},
        GroupCase{"LastFollowsAFastSecond",
                  96000.0f,
                  {kTri, kSaw, kSine},
                  {false, false, true},
                  heldPitches,
                  {},
                  false},
        // The follower's register clocks at its own wraps between the restarts, and a restart
        // clocks nothing.
        GroupCase{"NoiseFollowsASlowerSecondInTheSameSample",
                  44100.0f,
                  {kSaw, kPulse, kNoise},
                  {false, false, true},
                  heldPitches,
                  {},
                  false},
        GroupCase{"NoiseFollowsAFastLastOneSampleLater",
                  48000.0f,
                  {kNoise, kSaw, kTri},
                  {true, false, false},
                  heldPitches,
                  {},
                  false},
        GroupCase{"NoiseMasterOfAFollower",
                  44100.0f,
                  {kSine, kSaw, kNoise},
                  {true, false, false},
                  heldPitches,
                  {},
                  false}),
    [](const testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

// Where a group has no steady stretch: a chain of followers, a step beyond a period.
TEST(OscillatorSteadyStretches, NoneWithoutAClosedForm) {
    struct Case {
        const char* name;
        float rate;
        int waves[kGroup];
        bool sync[kGroup];
        int32_t pitch;
    };
    const Case cases[] = {
        {"ChainOfFollowers", 44100.0f, {kSaw, kSaw, kSaw}, {false, true, true}, 6000},
        {"ChainOfNoiseFollowers", 44100.0f, {kSaw, kNoise, kNoise}, {false, true, true}, 6000},
        {"StepBeyondAPeriod", 22050.0f, {kSaw, kSaw, kSaw}, {true, false, false}, kMaxPitch},
    };
    for (const Case& c : cases) {
        const CSynthTablesHandle set(c.rate);
        // Ring reads only the waves and sync of the case, so the pitch and width patterns can stay
        // empty; the constant pitch is set on the oscillators below.
        const GroupCase group{c.name,
                              c.rate,
                              {c.waves[0], c.waves[1], c.waves[2]},
                              {c.sync[0], c.sync[1], c.sync[2]},
                              {},
                              {},
                              false};
        Ring ring(*set, group);
        for (COscillator& osc : ring.osc)
            osc.setPitch(c.pitch);
        // 0 tells the caller that the group must be rendered in another way. Each case asks for
        // 100 samples before any has been rendered.
        EXPECT_EQ(COscillator::steadyStretch(ring.osc, kGroup, 100), 0) << c.name;
    }
}

// sameThroughout, sameValues and sameValuesInLanes find one differing value wherever it stands,
// in runs of every length the groups take, and the sign bit or a low bit alone.
TEST(SameThroughout, FindsADifferenceAtEveryPlace) {
    for (int n = 1; n <= COscillator::kMaxRun; ++n) {
        std::vector<int32_t> values(n, 7200);
        const std::vector<int32_t> reference(n, 7200);
        ASSERT_TRUE(sameThroughout(values.data(), n)) << n;
        ASSERT_TRUE(sameValues(values.data(), reference.data(), n)) << n;
        ASSERT_TRUE(sameValuesInLanes(values.data(), reference.data(), n)) << n;
        for (int at = 0; at < n; ++at) {
            // 7200 is even, so 7201 differs from it in the lowest bit alone, and the other value
            // in the sign bit alone.
            for (const int32_t other : {7201, 7200 | INT32_MIN}) {
                values[at] = other;
                // A single value is the same throughout, whatever it is.
                if (n > 1) {
                    ASSERT_FALSE(sameThroughout(values.data(), n)) << n << " at " << at;
                }
                ASSERT_FALSE(sameValues(values.data(), reference.data(), n)) << n << " at " << at;
                ASSERT_FALSE(sameValuesInLanes(values.data(), reference.data(), n))
                    << n << " at " << at;
                // Both orders are tried, since a comparison such as greater-than would find the
                // difference in one order only.
                ASSERT_FALSE(sameValuesInLanes(reference.data(), values.data(), n))
                    << n << " at " << at;
                // Put back, so that there is one difference at a time.
                values[at] = 7200;
            }
        }
    }
}

} // namespace
