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
