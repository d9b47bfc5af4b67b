/*
 * Renders oscillators and compares their output, phase and noise register with values worked out
 * in the tests. Phase is treated as one 28-bit number, 12 bits of table index above 16 bits of
 * fraction, so a period is 4096 table steps and a wrap shows as a fall of the index. The sync
 * tests link oscillators and predict where one's wrap restarts another, which depends on which of
 * them renders first. The last part renders the same settings in runs and sample by sample and
 * expects identical results.
 */
#include "units/oscillator.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "units/noise_register.h"

namespace {

// The 44100 Hz set, held for the whole test program.
const SynthTables& tablesAt44100() {
    // Built on the first call and then shared, so the reference stays valid for every oscillator a
    // test creates from it.
    static const CSynthTablesHandle held(44100.0f);
    return *held;
}

struct Sample {
    int phaseIndex; // before the render
    float out;
};

// One period at pitch 0 (about 6415 samples, 0.64 table steps each), so every table step is
// visited; the phase starts at 0.
std::vector<Sample> slowPeriod(int wave, int pulseWidth = 32768) {
    COscillator osc(tablesAt44100());
    osc.setPitch(0);
    osc.setWave(wave);
    osc.setPulseWidth(pulseWidth);
    std::vector<Sample> period;
    do {
        // The index is read before render() because rendering advances the phase; read afterwards,
        // it would belong to the next sample.
        const int index = osc.getPhaseIndex();
        period.push_back({index, osc.render()});
    } while (osc.getPhaseIndex() >= period.back().phaseIndex);
    return period;
}

// Returns the output of the first sample at or past the index. This relies on the samples being in
// rising phase order, which holds because slowPeriod stops at the wrap. An index beyond the last
// sample gives 0.
float valueAt(const std::vector<Sample>& period, int index) {
    for (const Sample& s : period) {
        if (s.phaseIndex >= index)
            return s.out;
    }
    return 0.0f;
}

// Joins index and fraction into one fixed-point number with 65536 units per table step: index 1
// with fraction 32768 gives 98304, or 1.5 steps.
int64_t phaseOf(const COscillator& osc) {
    return (static_cast<int64_t>(osc.getPhaseIndex()) << 16) | osc.getPhaseFraction();
}

// Phase advance per sample for a pitch in cents, in the same units as phaseOf, so the two can be
// added and compared directly.
int64_t stepOf(int cents) {
    const SynthTables& set = tablesAt44100();
    return (static_cast<int64_t>(set.pitchIncrement[cents]) << 16) +
           set.pitchIncrementFraction[cents];
}

TEST(Oscillator, SawFallsFromPlusOneToMinusOne) {
    const std::vector<Sample> saw = slowPeriod(COscillator::kSaw);
    // The saw follows 1 - 2 * index / 4096, so index 1024 gives 0.5. The two ends are read 8 steps
    // away from the jump at the wrap, with a looser bound, because the edge is band-limited.
    EXPECT_GT(valueAt(saw, 8), 0.95f);
    EXPECT_NEAR(valueAt(saw, 1024), 0.5f, 0.01f);
    EXPECT_NEAR(valueAt(saw, 2048), 0.0f, 0.01f);
    EXPECT_NEAR(valueAt(saw, 3072), -0.5f, 0.01f);
    EXPECT_LT(valueAt(saw, 4088), -0.95f);
}

TEST(Oscillator, TriangleAndSineShapes) {
    const std::vector<Sample> tri = slowPeriod(COscillator::kTri);
    EXPECT_FLOAT_EQ(tri.front().out, -1.0f);
    EXPECT_NEAR(valueAt(tri, 1024), 0.0f, 0.01f);
    EXPECT_NEAR(valueAt(tri, 2048), 1.0f, 1e-3f);
    EXPECT_NEAR(valueAt(tri, 3072), 0.0f, 0.01f);

    const std::vector<Sample> sine = slowPeriod(COscillator::kSine);
    EXPECT_EQ(sine[0].out, 0.0f);
    EXPECT_GT(sine[1].out, 0.0f);
    EXPECT_NEAR(valueAt(sine, 1024), 1.0f, 1e-3f);
    EXPECT_NEAR(valueAt(sine, 3072), -1.0f, 1e-3f);
}

struct PulseCase {
    // The expected share is the width clamped to 0..65535 and divided by 16, rounded down: 16384
    // gives 1024 steps, 15 gives 0, and 99999 counts as 65535 and gives 4095.
    int width;
    int highSteps; // table steps per period at about +1
};

class OscillatorPulse : public testing::TestWithParam<PulseCase> {};

TEST_P(OscillatorPulse, HighForItsShareOfThePeriod) {
    const PulseCase& p = GetParam();
    const std::vector<Sample> pulse = slowPeriod(COscillator::kPulse, p.width);
    for (const Sample& s : pulse) {
        // With no high part there are no edges either, so the output has to be exactly -1 over the
        // whole period.
        if (p.highSteps == 0) {
            ASSERT_EQ(s.out, -1.0f) << "step " << s.phaseIndex;
            continue;
        }
        // Away from the band-limited edges the pulse sits at +1 or -1.
        const int fromRise = s.phaseIndex;
        const int fromFall = s.phaseIndex - p.highSteps;
        // Samples within 8 steps of either edge are left unchecked. For a fall at 2048, indices 9
        // to 2039 must be high and 2057 to 4087 low; for a fall at 4095 only the high part is left
        // to check.
        if (fromRise > 8 && fromFall < -8) {
            ASSERT_NEAR(s.out, 1.0f, 0.05f) << "step " << s.phaseIndex;
        } else if (fromFall > 8 && s.phaseIndex < 4088) {
            ASSERT_NEAR(s.out, -1.0f, 0.05f) << "step " << s.phaseIndex;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, OscillatorPulse,
                         testing::Values(PulseCase{0, 0}, PulseCase{15, 0}, PulseCase{-7, 0},
                                         PulseCase{32768, 2048}, PulseCase{16384, 1024},
                                         PulseCase{65535, 4095}, PulseCase{99999, 4095}));

TEST(Oscillator, NoiseSequenceFromTheSeed) {
    COscillator osc(tablesAt44100());
    osc.setWave(COscillator::kNoise);
    osc.setPitch(14399); // about 0.64 wraps per sample
    std::vector<float> perRegister;
    // A start value that differs from the seed makes the first pass record the seed's own output.
    uint32_t seen = ~0u;
    while (perRegister.size() < 6) {
        const uint32_t before = osc.getNoiseRegister();
        const float out = osc.render();
        // Some samples pass without a wrap and leave the register as it was, so only the first
        // output for each register value is kept.
        if (before != seen) {
            perRegister.push_back(out);
            seen = before;
        }
    }
    EXPECT_EQ(perRegister,
              (std::vector<float>{0.984375f, 0.984375f, 0.96875f, 0.96875f, 0.96875f, 0.9375f}));
}

TEST(Oscillator, NoiseClocksOncePerPeriod) {
    COscillator osc(tablesAt44100());
    osc.setPitch(7200);
    int clocks = 0;
    uint32_t expected = COscillator::kNoiseSeed;
    for (int i = 0; i < 44100; ++i) {
        const int before = osc.getPhaseIndex();
        osc.render();
        if (osc.getPhaseIndex() < before) {
            ++clocks;
            expected = noise_register::clock(expected);
        }
        ASSERT_EQ(osc.getNoiseRegister(), expected);
    }
    // One second of steps of 40 + 56827/65536, less the periods wrapped. The sum is 1802239 steps,
    // one short of 440 periods, so 439 clocks leave the index at 4095. The product 56827 * 44100
    // exceeds a 32-bit int, hence the LL.
    EXPECT_EQ(osc.getPhaseIndex(), 40 * 44100 + (56827LL * 44100 >> 16) - 4096 * clocks);
    EXPECT_NEAR(clocks, 440, 1);
}

// At 22050 Hz the top pitches step more than a whole period per sample.
TEST(Oscillator, StepOfMoreThanAPeriodClocksOncePerSample) {
    const CSynthTablesHandle set(22050.0f);
    ASSERT_GE(set->pitchIncrement[14399], 4096);
    COscillator osc(*set);
    osc.setPitch(14399);
    uint32_t expected = COscillator::kNoiseSeed;
    for (int i = 0; i < 100; ++i) {
        osc.render();
        // A wrap cannot be read from a falling index here, since a step longer than a period can
        // leave the index higher than before. The register is therefore expected to move on every
        // sample, and by one clock only.
        expected = noise_register::clock(expected);
        ASSERT_EQ(osc.getNoiseRegister(), expected);
        ASSERT_LT(osc.getPhaseIndex(), 4096);
    }
}

TEST(Oscillator, InputsAreClamped) {
    COscillator osc(tablesAt44100());
    osc.setPitch(INT_MIN);
    EXPECT_EQ(osc.getPitch(), 0);
    osc.setPitch(INT_MAX);
    EXPECT_EQ(osc.getPitch(), 14399);
    osc.setWave(-1);
    EXPECT_EQ(osc.getWave(), COscillator::kSaw);
    osc.setWave(9);
    EXPECT_EQ(osc.getWave(), COscillator::kNoise);
}

TEST(Oscillator, SetTablesRetakesThePitchFromTheNewSet) {
    // Declared before the oscillator, so it is destroyed after it and the set stays held while the
    // oscillator is in use.
    const CSynthTablesHandle at88200(88200.0f);
    COscillator osc(tablesAt44100());
    osc.setPitch(7200);
    osc.setTables(*at88200);
    osc.render();
    // 440 Hz at 88200 Hz: half the 44100 Hz step.
    EXPECT_EQ(phaseOf(osc), stepOf(7200) / 2);
}

// Renders a master and a slave linked to it, master first, as the engine orders them.
struct SyncPair {
    COscillator master{tablesAt44100()};
    COscillator slave{tablesAt44100()};
    SyncPair(int masterPitch, int slavePitch, bool sync) {
        master.setPitch(masterPitch);
        slave.setPitch(slavePitch);
        // The slave is given the address of this object's own master, so a pair is used where it
        // was built and not copied.
        slave.setLink(&master);
        slave.setSync(sync);
    }
};

TEST(OscillatorSync, OffRendersExactlyAsUnlinked) {
    SyncPair pair(7200, 7950, false);
    COscillator alone(tablesAt44100());
    alone.setPitch(7950);
    // Phase and noise state carry over from one wave to the next, so both oscillators must go
    // through the same changes and the same number of samples.
    for (int wave = COscillator::kSaw; wave <= COscillator::kNoise; ++wave) {
        pair.slave.setWave(wave);
        alone.setWave(wave);
        for (int i = 0; i < 5000; ++i) {
            pair.master.render();
            ASSERT_EQ(pair.slave.render(), alone.render()) << "wave " << wave << " sample " << i;
        }
    }
}

TEST(OscillatorSync, RestartsAtTheMastersWrapWithSubSamplePosition) {
    SyncPair pair(7200, 7950, true);
    int restarts = 0;
    for (int i = 0; i < 5000; ++i) {
        const int masterBefore = pair.master.getPhaseIndex();
        const int64_t slaveBefore = phaseOf(pair.slave);
        pair.master.render();
        pair.slave.render();
        if (pair.master.getPhaseIndex() < masterBefore) {
            ++restarts;
            const int64_t overshoot = phaseOf(pair.master);
            // The master's phase after its wrap, divided by its step, is the part of a sample
            // since the wrap; the slave covers that time at its own step. The master first wraps
            // on sample 101, about 31.6 steps past zero, which puts the slave at about 48.7.
            // Multiplying before dividing keeps the precision and fits in 64 bits.
            ASSERT_EQ(phaseOf(pair.slave), overshoot * stepOf(7950) / stepOf(7200)) << i;
        } else {
            // The mask keeps 28 bits, so the slave's own wrap between restarts is expected to
            // behave as it does without sync.
            ASSERT_EQ(phaseOf(pair.slave), (slaveBefore + stepOf(7950)) & 0xFFFFFFF) << i;
        }
    }
    EXPECT_NEAR(restarts, 5000 * 440 / 44100, 1);
}

TEST(OscillatorSync, RestartDoesNotClockNoise) {
    // The slave runs slower than its master, so it never reaches its own wrap.
    SyncPair pair(7200, 6000, true);
    for (int i = 0; i < 5000; ++i) {
        pair.master.render();
        pair.slave.render();
    }
    // Shows that the master did wrap and clock its register during the run, so the unchanged slave
    // register below means something.
    EXPECT_NE(pair.master.getNoiseRegister(), COscillator::kNoiseSeed);
    EXPECT_EQ(pair.slave.getNoiseRegister(), COscillator::kNoiseSeed);
}

// In the engine's ring (0 -> 2, 1 -> 0, 2 -> 1, rendered 0, 1, 2) oscillator 0 sees the wrap
// of oscillator 2 one sample after it happened.
TEST(OscillatorSync, FirstOfTheRingSeesTheLastOneSampleLater) {
    COscillator osc[3] = {COscillator(tablesAt44100()), COscillator(tablesAt44100()),
                          COscillator(tablesAt44100())};
    const int pitches[3] = {7950, 6000, 7200};
    for (int j = 0; j < 3; ++j)
        osc[j].setPitch(pitches[j]);
    osc[0].setLink(&osc[2]);
    osc[1].setLink(&osc[0]);
    osc[2].setLink(&osc[1]);
    // Only oscillator 0 has sync switched on; the other links complete the ring.
    osc[0].setSync(true);
    bool wrappedLastSample = false;
    int64_t overshoot = 0;
    int restarts = 0;
    for (int i = 0; i < 5000; ++i) {
        const int64_t before = phaseOf(osc[0]);
        osc[0].render();
        if (wrappedLastSample) {
            ++restarts;
            // The overshoot is the one saved in the previous pass. No further step is added for
            // the sample of delay, so the restart lands where it would have landed a sample
            // earlier.
            ASSERT_EQ(phaseOf(osc[0]), overshoot * stepOf(7950) / stepOf(7200)) << i;
        } else {
            ASSERT_EQ(phaseOf(osc[0]), (before + stepOf(7950)) & 0xFFFFFFF) << i;
        }
        osc[1].render();
        const int lastBefore = osc[2].getPhaseIndex();
        osc[2].render();
        // Taken after oscillator 0 has rendered, so the wrap is used in the next pass.
        wrappedLastSample = osc[2].getPhaseIndex() < lastBefore;
        overshoot = phaseOf(osc[2]);
    }
    // Oscillator 2 wraps about 49 times in 5000 samples; the bound makes sure the restart branch
    // was really exercised.
    EXPECT_GT(restarts, 40);
}

// A run rendered in one go against the same oscillator sample by sample: every sample bit for
// bit, and the phase and noise register after each run, over runs of several lengths in turn.
struct BlockCase {
    // Becomes part of the test name, so it must be unique and made of letters and digits.
    const char* name;
    float sampleRate;
    int wave;
    int pitch;
    int pulseWidth;
};

const BlockCase kBlockCases[] = {
    {"SawKey48", 44100.0f, COscillator::kSaw, 5100, 32768},
    {"SawLowest", 44100.0f, COscillator::kSaw, 0, 32768},
    {"PulseNarrow", 44100.0f, COscillator::kPulse, 6300, 65535},
    {"PulseWide", 48000.0f, COscillator::kPulse, 7777, 100},
    {"TriHighest", 44100.0f, COscillator::kTri, 14399, 32768},
    {"SineMiddle", 96000.0f, COscillator::kSine, 9050, 32768},
    {"NoiseHigh", 44100.0f, COscillator::kNoise, 13000, 32768},
    {"NoiseKey48", 44100.0f, COscillator::kNoise, 5100, 32768},
    {"NoiseLowest", 48000.0f, COscillator::kNoise, 0, 32768},
    {"NoiseTop", 44100.0f, COscillator::kNoise, 14399, 32768},
    {"NoiseMoreThanAPeriodPerSample", 8000.0f, COscillator::kNoise, 14399, 32768},
    {"SawMoreThanAPeriodPerSample", 8000.0f, COscillator::kSaw, 14399, 32768},
};

class OscillatorBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(OscillatorBlock, RendersAsSampleBySample) {
    const BlockCase& c = GetParam();
    const CSynthTablesHandle set(c.sampleRate);
    COscillator block(*set);
    COscillator single(*set);
    for (COscillator* osc : {&block, &single}) {
        osc->setWave(c.wave);
        osc->setPitch(c.pitch);
        osc->setPulseWidth(c.pulseWidth);
    }
    // Holds the longest run in the list below; a longer run needs a larger buffer.
    float out[129];
    // Neither oscillator is reset between runs, so each run starts at whatever phase the last one
    // left. The 821 samples in total are too few for a wrap at pitch 0, so the lowest cases cover
    // rendering within a single period.
    for (int n : {129, 2, 7, 129, 64, 3, 129, 100, 129, 129}) {
        block.renderBlock(out, n);
        // Comparing bit patterns also tells 0.0 from -0.0, which == would accept as equal.
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(std::bit_cast<uint32_t>(out[k]), std::bit_cast<uint32_t>(single.render()))
                << "run of " << n << ", " << k;
        ASSERT_EQ(phaseOf(block), phaseOf(single)) << "after a run of " << n;
        ASSERT_EQ(block.getNoiseRegister(), single.getNoiseRegister()) << "after a run of " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OscillatorBlock, testing::ValuesIn(kBlockCases),
                         [](const testing::TestParamInfo<BlockCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
