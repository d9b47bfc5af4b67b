// Cost of each filter unit: ns per sample of process (item = one sample) and of one setCutoff,
// and the cost of a resonant tail decaying through the denormal range with the render loop's
// flush-to-zero and denormals-are-zero mode against the same tail without it.
#include "engine/float_mode_guard.h"
#include "units/filter_8580.h"
#include "units/filter_bw24db.h"
#include "units/filter_ch12db.h"
#include "units/filter_dirty.h"
#include "units/filter_moog.h"
#include "units/filter_moog2.h"
#include "units/filter_x0x.h"
#include "units/synth_rate.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kBlockSize = 4096;
// The render loop's denormal bits, set or cleared around the measurement.
constexpr unsigned kDenormalBits =
    CFloatModeGuard::kFlushToZero | CFloatModeGuard::kDenormalsAreZero;

SynthRate rateAt44100() {
    SynthRate rate;
    rate.set(44100.0f);
    return rate;
}

// Uniform calls for the one unit whose setCutoff takes three values.
template <typename Unit> void setUnitCutoff(Unit& unit, float cutoff, float resonance) {
    unit.setCutoff(cutoff, resonance);
}
template <> void setUnitCutoff(CFilterX0x& unit, float cutoff, float resonance) {
    unit.setCutoff(cutoff, resonance, 0.3f);
}

std::vector<float> noiseBlock() {
    std::vector<float> block(kBlockSize);
    uint32_t seed = 1;
    for (float& v : block) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
    }
    return block;
}

template <typename Unit> void BM_Process(benchmark::State& state) {
    const SynthRate rate = rateAt44100();
    Unit unit(&rate);
    setUnitCutoff(unit, 1500.0f, 0.7f);
    const std::vector<float> input = noiseBlock();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float in : input) {
            sum += unit.process(in);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBlockSize);
}

template <typename Unit> void BM_SetCutoff(benchmark::State& state) {
    const SynthRate rate = rateAt44100();
    Unit unit(&rate);
    float cutoff = 100.0f;
    for (auto _ : state) {
        cutoff = cutoff > 15000.0f ? 100.0f : cutoff * 1.01f;
        setUnitCutoff(unit, cutoff, 0.6f);
        benchmark::DoNotOptimize(unit);
    }
}

// A resonant unit rung by an impulse and left to decay until its output lies in the denormal
// range; each iteration copies that state and runs a block of silence through it.
template <typename Unit> Unit primedTail(const SynthRate& rate) {
    Unit unit(&rate);
    setUnitCutoff(unit, 300.0f, 0.95f);
    unit.process(1.0f);
    const float kSmallestNormal = 1.17549435e-38f;
    for (int i = 0; i < 50000000; ++i) {
        const float out = unit.process(0.0f);
        if (out != 0.0f && std::fabs(out) < kSmallestNormal) {
            break;
        }
    }
    return unit;
}

template <typename Unit> void BM_DenormalTail(benchmark::State& state) {
    const unsigned saved = _mm_getcsr();
    const bool flush = state.range(0) != 0;
    const SynthRate rate = rateAt44100();
    const Unit primed = primedTail<Unit>(rate); // primed without flushing, so it is denormal
    _mm_setcsr(flush ? (saved | kDenormalBits) : (saved & ~kDenormalBits));
    for (auto _ : state) {
        Unit unit = primed;
        float sum = 0.0f;
        for (int i = 0; i < kBlockSize; ++i) {
            sum += unit.process(0.0f);
        }
        benchmark::DoNotOptimize(sum);
    }
    _mm_setcsr(saved);
    state.SetItemsProcessed(state.iterations() * kBlockSize);
    state.SetLabel(flush ? "FTZ+DAZ" : "IEEE denormals");
}

} // namespace

BENCHMARK(BM_Process<CFilterDirty>);
BENCHMARK(BM_Process<CFilterMoog>);
BENCHMARK(BM_Process<CFilterMoog2>);
BENCHMARK(BM_Process<CFilterCh12db>);
BENCHMARK(BM_Process<CFilterX0x>);
BENCHMARK(BM_Process<CFilter8580>);
BENCHMARK(BM_Process<CFilterBw24db>);

BENCHMARK(BM_SetCutoff<CFilterDirty>);
BENCHMARK(BM_SetCutoff<CFilterMoog>);
BENCHMARK(BM_SetCutoff<CFilterMoog2>);
BENCHMARK(BM_SetCutoff<CFilterCh12db>);
BENCHMARK(BM_SetCutoff<CFilterX0x>);
BENCHMARK(BM_SetCutoff<CFilter8580>);
BENCHMARK(BM_SetCutoff<CFilterBw24db>);

BENCHMARK(BM_DenormalTail<CFilterDirty>)->Arg(0)->Arg(1);
BENCHMARK(BM_DenormalTail<CFilterMoog>)->Arg(0)->Arg(1);
BENCHMARK(BM_DenormalTail<CFilterMoog2>)->Arg(0)->Arg(1);
BENCHMARK(BM_DenormalTail<CFilterCh12db>)->Arg(0)->Arg(1);
BENCHMARK(BM_DenormalTail<CFilterX0x>)->Arg(0)->Arg(1);
BENCHMARK(BM_DenormalTail<CFilter8580>)->Arg(0)->Arg(1);
BENCHMARK(BM_DenormalTail<CFilterBw24db>)->Arg(0)->Arg(1);
