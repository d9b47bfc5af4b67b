#include "units/envelope.h"

#include "units/float_convert.h"

namespace {

// Times from outside may be anything: NaN and negative times count as 0 s.
float usableTime(float seconds) {
    return seconds > 0.0f ? seconds : 0.0f;
}

} // namespace

CEnvelope::CEnvelope() {
    deriveCounts();
}

void CEnvelope::setSampleRate(float rate) {
    if (!(rate > 0.0f)) // keep the previous rate for NaN, zero or negative
        return;
    sampleRate = rate;
    deriveCounts();
}

void CEnvelope::setTimes(float attackSeconds, float holdSeconds, float decaySeconds,
                         float sustainLevel, float releaseSeconds) {
    attack = usableTime(attackSeconds);
    if (attack == 0.0f)
        attack = 0.005f; // an attack of 0 s is taken as the shortest attack, 5 ms
    hold = usableTime(holdSeconds);
    decay = usableTime(decaySeconds);
    // A sustain outside 0..1 (or NaN) would let the decay run past it without end.
    sustain = sustainLevel >= 0.0f ? (sustainLevel <= 1.0f ? sustainLevel : 1.0f) : 0.0f;
    release = usableTime(releaseSeconds);
    deriveCounts();
}

void CEnvelope::noteOn() {
    stage = kAttack;
    enteredStage = kIdle;
}

void CEnvelope::noteOff() {
    stage = kRelease;
    enteredStage = kIdle;
}

void CEnvelope::reset() {
    level = 0.0f;
    stage = kIdle;
    enteredStage = kIdle;
}

int32_t CEnvelope::samplesFor(float seconds) const {
    const float scaled = seconds * sampleRate;
    const float shifted = scaled + 0.5f;
    return saturatingRoundEven(shifted);
}

void CEnvelope::deriveCounts() {
    attackSamples = samplesFor(attack);
    holdSamples = samplesFor(hold);
    decaySamples = samplesFor(decay);
    releaseSamples = samplesFor(release);
}
