#include "units/oscillator.h"

COscillator::COscillator() : fixed(&SynthFixedTables::instance()) {
    setTables(nullptr);
    setPulseWidth(pulseWidth);
}

void COscillator::setTables(const SynthTables* set) {
    tables = set != nullptr ? set : &SynthTables::forRate(SynthTables::kDefaultRate);
    setPitch(pitch);
}

void COscillator::setPitch(int cents) {
    const int c = cents < 0 ? 0 : (cents > SynthTables::kMaxPitch ? SynthTables::kMaxPitch : cents);
    pitch = c;
    increment = tables->pitchIncrement[c];
    incrementFraction = tables->pitchIncrementFraction[c];
    const int n = tables->bandTableIndex[tables->pitchBandKey[c]];
    sawTable = tables->sawTables[n];
    parabolaTable = tables->parabolaTables[n];
}

void COscillator::setWave(int value) {
    wave = value < kSaw ? kSaw : (value > kNoise ? kNoise : value);
}

void COscillator::setPulseWidth(int width) {
    pulseWidth = width < 0 ? 0 : (width > 65535 ? 65535 : width);
    const int s = pulseWidth >> 4;
    pulseOffset = fixed->pulseOffsetTable[s];
    pulseDc = fixed->pulseDcTable[s];
}

void COscillator::restartFrom(const COscillator& master) {
    // The master wrapped overshoot/step of a sample before the next sample; this oscillator
    // restarted at that instant and has since covered the same share of its own step.
    const int64_t ownStep = (static_cast<int64_t>(increment) << kFractionBits) + incrementFraction;
    int64_t restarted = 0;
    if (master.wrapStep > 0)
        restarted = static_cast<int64_t>(master.wrapOvershoot) * ownStep / master.wrapStep;
    const int64_t phaseMask = (static_cast<int64_t>(SynthTables::kWaveSize) << kFractionBits) - 1;
    restarted &= phaseMask;
    phaseIndex = static_cast<int32_t>(restarted >> kFractionBits);
    phaseFraction = static_cast<int32_t>(restarted & 0xFFFF);
    wrapped = false; // a restart is not a wrap: it neither clocks the noise nor syncs others
}

namespace {

// The phase as one 28-bit number: 12-bit table step above a 16-bit fraction. A sample moves it
// by the 12.16 step modulo one period, which is what advancePhase does in two parts.
constexpr int kIndexBits = 12;
static_assert(SynthTables::kWaveSize == 1 << kIndexBits);
constexpr int kPhaseBits = kIndexBits + COscillator::kFractionBits;
constexpr uint32_t kPhaseMask = (uint32_t{1} << kPhaseBits) - 1;

// out[k] = value(step, fraction) at the k-th phase from phase on.
template <typename Value>
void renderPhases(float* out, int n, uint32_t phase, uint32_t step, Value value) {
    for (int k = 0; k < n; ++k) {
        const uint32_t p = (phase + static_cast<uint32_t>(k) * step) & kPhaseMask;
        out[k] = value(static_cast<int32_t>(p >> COscillator::kFractionBits),
                       static_cast<int32_t>(p & 0xFFFF));
    }
}

} // namespace

void COscillator::renderBlock(float* out, int n) {
    if (n <= 0)
        return;
    const auto phase = static_cast<uint32_t>((phaseIndex << kFractionBits) | phaseFraction);
    const auto step = static_cast<uint32_t>((int64_t{increment} << kFractionBits) + incrementFraction);
    // The closed form needs a step below one period (at most one wrap per sample) that carries
    // into the table step at most once; the noise wave changes at wraps. Otherwise: sample by
    // sample.
    const bool closedForm = increment >= 0 && incrementFraction >= 0 &&
                            incrementFraction <= 0xFFFF && step <= kPhaseMask && wave != kNoise;
    if (!closedForm) {
        for (int k = 0; k < n; ++k)
            out[k] = render();
        return;
    }
    switch (wave) {
    case kSaw: {
        const float* s = sawTable;
        renderPhases(out, n, phase, step, [s](int32_t i, int32_t u) { return sawAt(s, i, u); });
        break;
    }
    case kPulse: {
        const float* s = sawTable;
        const int32_t o = pulseOffset;
        const float dc = pulseDc;
        renderPhases(out, n, phase, step,
                     [s, o, dc](int32_t i, int32_t u) { return pulseAt(s, o, dc, i, u); });
        break;
    }
    case kTri: {
        const float* p = parabolaTable;
        renderPhases(out, n, phase, step, [p](int32_t i, int32_t u) { return triAt(p, i, u); });
        break;
    }
    default: {
        const float* s = fixed->sine65536;
        renderPhases(out, n, phase, step, [s](int32_t i, int32_t u) { return sineAt(s, i, u); });
        break;
    }
    }
    advancePhaseBy(phase, step, n);
}

// Moves the phase n samples on with the bookkeeping of n advancePhase calls: one noise clock per
// wrap, and the flag, overshoot and step of the last wrap.
void COscillator::advancePhaseBy(uint32_t phase, uint32_t step, int n) {
    const uint64_t total = uint64_t{phase} + uint64_t{step} * static_cast<uint64_t>(n);
    const uint64_t wraps = total >> kPhaseBits;
    const auto end = static_cast<uint32_t>(total & kPhaseMask);
    phaseIndex = static_cast<int32_t>(end >> kFractionBits);
    phaseFraction = static_cast<int32_t>(end & 0xFFFF);
    if (wraps == 0) {
        wrapped = false;
        return;
    }
    for (uint64_t w = 0; w < wraps; ++w)
        noiseRegister = noise_register::clock(noiseRegister);
    // The last wrap came with the first sample whose phase sum reached wraps periods.
    const uint64_t periods = wraps << kPhaseBits;
    const uint64_t samples = (periods - phase + step - 1) / step;
    wrapped = samples == static_cast<uint64_t>(n);
    wrapOvershoot = static_cast<int32_t>(uint64_t{phase} + samples * step - periods);
    wrapStep = step;
}
