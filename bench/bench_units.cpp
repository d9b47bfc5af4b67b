// Cost of one sample of each sound unit: the oscillator per waveform, the envelope, the LFO.
#include <benchmark/benchmark.h>

#include "units/envelope.h"
#include "units/lfo.h"
#include "units/oscillator.h"
#include "units/steady_wave.h"
#include "units/synth_tables.h"

namespace {

const SynthTables& tablesAt44100() {
    static const CSynthTablesHandle held(44100.0f);
    return *held;
}

void oscillatorRender(benchmark::State& state) {
    COscillator osc(tablesAt44100());
    osc.setWave(static_cast<int>(state.range(0)));
    osc.setPitch(6000);
    osc.setPulseWidth(20000);
    for (auto _ : state)
        benchmark::DoNotOptimize(osc.render());
    const char* names[] = {"saw", "pulse", "tri", "sine", "noise"};
    state.SetLabel(names[state.range(0)]);
}

BENCHMARK(oscillatorRender)->DenseRange(COscillator::kSaw, COscillator::kNoise);

// What the engine does per oscillator and sample: set the pitch, then render.
void oscillatorSetPitchAndRender(benchmark::State& state) {
    COscillator osc(tablesAt44100());
    int pitch = 6000;
    for (auto _ : state) {
        osc.setPitch(pitch);
        benchmark::DoNotOptimize(osc.render());
        pitch = pitch < 9000 ? pitch + 1 : 3000;
    }
}

BENCHMARK(oscillatorSetPitchAndRender);

void oscillatorSyncedRender(benchmark::State& state) {
    COscillator master(tablesAt44100());
    COscillator slave(tablesAt44100());
    master.setPitch(7200);
    slave.setPitch(8100);
    slave.setLink(&master);
    slave.setSync(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(master.render());
        benchmark::DoNotOptimize(slave.render());
    }
    state.SetLabel("master and slave");
}

BENCHMARK(oscillatorSyncedRender);

// A pulse over a run of 129 samples (the filter update period) at one pitch, in the lanes the CPU
// has: at one width (0) and at every sample's own (1), as a slot on the pulse width gives them.
void steadyPulseRun(benchmark::State& state) {
    constexpr int kRun = 129;
    const SynthTables& set = tablesAt44100();
    int32_t widths[kRun];
    for (int k = 0; k < kRun; ++k)
        widths[k] = 20000 + 37 * k;
    SteadyWave wave = {COscillator::kPulse, set.sawTables[4], 2000, 0.25f};
    if (state.range(0) != 0)
        wave.pulseWidths = widths;
    float out[kRun];
    uint32_t phase = 0;
    const uint32_t step = set.pitchPhaseStep[6000];
    for (auto _ : state) {
        renderSteadyWave(wave, out, kRun, phase, step);
        benchmark::DoNotOptimize(out);
        phase = (phase + step * kRun) & ((uint32_t{1} << 28) - 1);
    }
    state.SetItemsProcessed(state.iterations() * kRun);
    state.SetLabel(state.range(0) != 0 ? "moving width" : "one width");
}

BENCHMARK(steadyPulseRun)->Arg(0)->Arg(1);

void envelopeProcess(benchmark::State& state) {
    CEnvelope env;
    env.setTimes(0.01f, 0.0f, 0.25f, 0.5f, 0.4f);
    int n = 0;
    for (auto _ : state) {
        if (n == 0)
            env.noteOn();
        else if (n == 30000)
            env.noteOff();
        n = n < 60000 ? n + 1 : 0;
        benchmark::DoNotOptimize(env.process());
    }
}

BENCHMARK(envelopeProcess);

void lfoProcess(benchmark::State& state) {
    CLfo lfo;
    lfo.set(32768, false, static_cast<int>(state.range(0)), 5.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(lfo.process());
}

BENCHMARK(lfoProcess)->DenseRange(CLfo::kSaw, CLfo::kNoise);

} // namespace
