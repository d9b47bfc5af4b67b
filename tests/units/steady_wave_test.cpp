// The steady wave renderer, in every lane width the CPU has, against the one-sample reads at each
// phase, bit for bit: lanes, the samples whose reads wrap at a table's end, the scaled phase and
// the rest of a run after the last whole group of lanes.
#include "units/steady_wave.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "units/oscillator.h"
#include "units/synth_tables.h"
#include "units/vector_lanes.h"

namespace {

const SynthTables& tablesAt44100() {
    static const CSynthTablesHandle held(44100.0f);
    return *held;
}

constexpr uint32_t kPeriod = uint32_t{SynthTables::kWaveSize} << COscillator::kFractionBits;
constexpr uint32_t kLastStep = (kPeriod - 1) & ~0xFFFFu; // phase at the table's last step

struct SteadyCase {
    const char* name;
    int32_t shape;
    int pulseWidth; // pulse only
    uint32_t phase;
    uint32_t step;
    int n;
};

const SteadyCase kCases[] = {
    {"SawSlowFromZero", COscillator::kSaw, 0, 0, 41943, 129},
    {"SawAtTheTableEnd", COscillator::kSaw, 0, kLastStep + 0x8000, 0x10000, 130},
    {"SawOneStepManyPeriods", COscillator::kSaw, 0, 12345, 0x10000, 9000},
    {"SawOddStepOddLength", COscillator::kSaw, 0, 777, 796311, 127},
    {"SawStepJustBelowAPeriod", COscillator::kSaw, 0, 5, kPeriod - 1, 67},
    {"SawShortRuns", COscillator::kSaw, 0, kLastStep, 3, 7},
    {"PulseHalf", COscillator::kPulse, 32768, 99, 796311, 129},
    {"PulseNarrowAtTheEnd", COscillator::kPulse, 65535, kLastStep - 0x10000, 0x8000, 64},
    {"PulseFullOffset", COscillator::kPulse, 0, 1, 0x10000, 8200},
    {"PulseUneven", COscillator::kPulse, 9000, 4000000, 3333333, 129},
    {"TriFromZero", COscillator::kTri, 0, 0, 0x10000, 8200},
    {"TriFast", COscillator::kTri, 0, 31, 9999999, 129},
    {"SineSlow", COscillator::kSine, 0, 0, 4096, 9},
    {"SineAtTheFineEnd", COscillator::kSine, 0, kPeriod - 0x1800, 0x100, 129},
    {"SineManyPeriods", COscillator::kSine, 0, 123456, 700001, 5000},
};

// The case's table with the value the set keeps after its period (the first again), copied in
// front of values no read may reach: a set without that copy, or a read past it, gives a wrong
// sample.
struct GuardedTable {
    std::vector<float> values;

    GuardedTable(const float* table, int size) : values(table, table + size + 1) {
        values.resize(size + 16, 1000.0f);
    }
};

GuardedTable tableOf(const SteadyCase& c, const SynthTables& set) {
    switch (c.shape) {
    case COscillator::kPulse:
        return {set.sawTables[1], SynthTables::kWaveSize};
    case COscillator::kTri:
        return {set.parabolaTables[2], SynthTables::kWaveSize};
    case COscillator::kSine:
        return {set.fixed().sine65536, SynthFixedTables::kFineSize};
    default:
        return {set.sawTables[0], SynthTables::kWaveSize};
    }
}

SteadyWave waveOf(const SteadyCase& c, const GuardedTable& table, const SynthFixedTables& fixed) {
    const int w = c.pulseWidth >> 4;
    return {c.shape, table.values.data(), fixed.pulseOffsetTable[w], fixed.pulseDcTable[w]};
}

float oneSample(const SteadyWave& wave, uint32_t phase) {
    const auto i = static_cast<int32_t>(phase >> COscillator::kFractionBits);
    const auto u = static_cast<int32_t>(phase & 0xFFFF);
    switch (wave.shape) {
    case COscillator::kPulse:
        return COscillator::pulseAt(wave.table, wave.pulseOffset, wave.pulseDc, i, u);
    case COscillator::kTri:
        return COscillator::triAt(wave.table, i, u);
    case COscillator::kSine:
        return COscillator::sineAt(wave.table, i, u);
    default:
        return COscillator::sawAt(wave.table, i, u);
    }
}

// Renders wave over n samples from phase on by step in every lane width the CPU has: each sample
// is the one-sample read of waveAt(k) at its phase, and nothing is written past the run.
template <typename WaveAt>
void expectOneSampleReads(const SteadyWave& wave, uint32_t phase, uint32_t step, int n,
                          const WaveAt& waveAt) {
    ASSERT_TRUE(cpuRunsLanes(4));
    for (int lanes : {4, 8}) {
        if (!cpuRunsLanes(lanes))
            continue;
        std::vector<float> out(n + 1, 7.0f);
        renderSteadyWaveInLanes(lanes, wave, out.data(), n, phase, step);
        for (int k = 0; k < n; ++k) {
            const uint32_t at = (phase + static_cast<uint32_t>(k) * step) % kPeriod;
            ASSERT_EQ(std::bit_cast<uint32_t>(out[k]),
                      std::bit_cast<uint32_t>(oneSample(waveAt(k), at)))
                << lanes << " lanes, sample " << k;
        }
        EXPECT_EQ(out[n], 7.0f) << lanes << " lanes write past the run";
    }
}

class SteadyWaveLanes : public testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyWaveLanes, EverySampleIsTheOneSampleRead) {
    const SteadyCase& c = GetParam();
    const GuardedTable table = tableOf(c, tablesAt44100());
    const SteadyWave wave = waveOf(c, table, tablesAt44100().fixed());
    expectOneSampleReads(wave, c.phase, c.step, c.n, [&](int) { return wave; });
}

INSTANTIATE_TEST_SUITE_P(Cases, SteadyWaveLanes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SteadyCase>& info) {
                             return std::string(info.param.name);
                         });

// A pulse at every sample's width: each sample is the one-sample read at the fixed tables' offset
// and DC of its width, clamped as setPulseWidth clamps it.
struct MovingWidthCase {
    const char* name;
    int32_t (*width)(int k);
    uint32_t phase;
    uint32_t step;
    int n;
};

int32_t everyWidthStep(int k) {
    return 16 * k + k % 16; // every step 0 .. 4095 once, then beyond the range
}
int32_t widthEdges(int k) {
    const int32_t w[] = {INT32_MIN, -1, 0, 15, 16, 32767, 32768, 65519, 65535, 65536, INT32_MAX};
    return w[k % 11];
}
int32_t widthDrift(int k) {
    return 20000 + 5 * k;
}

const MovingWidthCase kMovingWidthCases[] = {
    {"EveryWidthStep", everyWidthStep, 0, 796311, 4100},
    {"WidthEdgesAtTheTableEnd", widthEdges, kLastStep + 0x8000, 0x10000, 131},
    {"WidthEdgesFast", widthEdges, 4000000, 3333333, 129},
    {"DriftShorterThanTheLanes", widthDrift, kLastStep, 0x8000, 7},
    {"DriftManyPeriods", widthDrift, 12345, 700001, 5000},
};

class MovingPulseWidthLanes : public testing::TestWithParam<MovingWidthCase> {};

TEST_P(MovingPulseWidthLanes, EverySampleIsTheOneSampleReadAtItsWidth) {
    const MovingWidthCase& c = GetParam();
    const SynthFixedTables& fixed = tablesAt44100().fixed();
    const GuardedTable table(tablesAt44100().sawTables[3], SynthTables::kWaveSize);
    std::vector<int32_t> widths(c.n);
    for (int k = 0; k < c.n; ++k)
        widths[k] = c.width(k);
    SteadyWave wave = {COscillator::kPulse, table.values.data(), 1, 0.0f};
    wave.pulseWidths = widths.data();
    expectOneSampleReads(wave, c.phase, c.step, c.n, [&](int k) {
        const int32_t w = widths[k] < 0 ? 0 : (widths[k] > 65535 ? 65535 : widths[k]);
        return SteadyWave{COscillator::kPulse, wave.table, fixed.pulseOffsetTable[w >> 4],
                          fixed.pulseDcTable[w >> 4]};
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, MovingPulseWidthLanes, testing::ValuesIn(kMovingWidthCases),
                         [](const testing::TestParamInfo<MovingWidthCase>& info) {
                             return std::string(info.param.name);
                         });

// A run whose pitch moves: each sample is the one-sample read at the step and band table of its
// clamped pitch, from the phase the steps before it leave; the sum, the steps or'ed, the last
// step and the number of moves are the run's.
struct SteppedCase {
    const char* name;
    int32_t shape;
    int32_t (*pitch)(int k);
    uint32_t phase;
    int n;
};

int32_t holdsForStretches(int k) {
    return 4000 + 37 * (k / 11);
}
int32_t movesEverySample(int k) {
    return (300 + 97 * k) % (SynthTables::kMaxPitch + 1);
}
int32_t movesAtGroupEdges(int k) {
    return 9000 - 5 * (k / 8);
}
int32_t outOfRange(int k) {
    const int32_t p[] = {-5, INT32_MIN, SynthTables::kMaxPitch + 1, INT32_MAX, 6000, 6000, 6000};
    return p[(k / 3) % 7];
}

const SteppedCase kSteppedCases[] = {
    {"SawHoldsForStretches", COscillator::kSaw, holdsForStretches, 0, 129},
    {"SawMovesEverySample", COscillator::kSaw, movesEverySample, kLastStep, 130},
    {"PulseMovesAtGroupEdges", COscillator::kPulse, movesAtGroupEdges, 12345, 129},
    {"PulseOutOfRange", COscillator::kPulse, outOfRange, 99, 200},
    {"TriHoldsForStretches", COscillator::kTri, holdsForStretches, kPeriod - 1, 256},
    {"TriShorterThanTheLanes", COscillator::kTri, movesEverySample, 777, 7},
    {"SineMovesAtGroupEdges", COscillator::kSine, movesAtGroupEdges, kPeriod - 0x1800, 129},
    {"SineOutOfRange", COscillator::kSine, outOfRange, 0, 61},
};

class SteppedWaveLanes : public testing::TestWithParam<SteppedCase> {};

TEST_P(SteppedWaveLanes, EverySampleIsTheOneSampleReadAtItsPitch) {
    const SteppedCase& c = GetParam();
    const SynthTables& set = tablesAt44100();
    const SynthFixedTables& fixed = set.fixed();
    const float* first = c.shape == COscillator::kTri    ? set.parabolaTables[0]
                         : c.shape == COscillator::kSine ? fixed.sine65536
                                                         : set.sawTables[0];
    const int32_t width = 9000 >> 4;
    const SteadyWave wave = {c.shape, first, fixed.pulseOffsetTable[width],
                             fixed.pulseDcTable[width]};
    const SteppedWave run = {wave, set.pitchPhaseStep, set.pitchWaveOffset};
    std::vector<int32_t> pitch(c.n);
    for (int k = 0; k < c.n; ++k)
        pitch[k] = c.pitch(k);
    for (int lanes : {4, 8}) {
        if (!cpuRunsLanes(lanes))
            continue;
        std::vector<float> out(c.n + 1, 7.0f);
        uint32_t steps = 0;
        uint32_t last = 0;
        int moves = 0;
        const uint64_t total = renderSteppedWaveInLanes(lanes, run, pitch.data(), out.data(), c.n,
                                                        c.phase, steps, last, moves);
        uint64_t sum = c.phase;
        uint32_t everyStep = 0;
        uint32_t lastStep = 0;
        int moved = 0;
        for (int k = 0; k < c.n; ++k) {
            const int32_t p =
                pitch[k] < 0
                    ? 0
                    : (pitch[k] > SynthTables::kMaxPitch ? SynthTables::kMaxPitch : pitch[k]);
            moved += k > 0 && pitch[k] != pitch[k - 1] ? 1 : 0;
            SteadyWave at = wave;
            if (c.shape != COscillator::kSine)
                at.table = first + set.pitchWaveOffset[p];
            ASSERT_EQ(std::bit_cast<uint32_t>(out[k]),
                      std::bit_cast<uint32_t>(oneSample(at, static_cast<uint32_t>(sum % kPeriod))))
                << lanes << " lanes, sample " << k;
            everyStep |= set.pitchPhaseStep[p];
            lastStep = set.pitchPhaseStep[p];
            sum += set.pitchPhaseStep[p];
        }
        EXPECT_EQ(total, sum) << lanes << " lanes";
        EXPECT_EQ(steps, everyStep) << lanes << " lanes";
        EXPECT_EQ(last, lastStep) << lanes << " lanes";
        EXPECT_EQ(moves, moved) << lanes << " lanes";
        EXPECT_EQ(out[c.n], 7.0f) << lanes << " lanes write past the run";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SteppedWaveLanes, testing::ValuesIn(kSteppedCases),
                         [](const testing::TestParamInfo<SteppedCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
