// Time to build one sample rate's table set from scratch (the cache is bypassed).
#include <benchmark/benchmark.h>

#include "units/synth_tables.h"

namespace {

void buildTableSet(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0));
    SynthFixedTables::instance(); // built once per process, not per rate
    for (auto _ : state) {
        auto set = SynthTables::build(rate);
        benchmark::DoNotOptimize(set->sawTables[0][1]);
    }
    state.SetLabel("one rate's set");
}

BENCHMARK(buildTableSet)->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

} // namespace
