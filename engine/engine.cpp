// The block loop, the decisions on the MIDI queue, and the settings taking effect.
#include "engine/engine.h"

#include "engine/float_mode_guard.h"
#include "units/synth_tables.h"

#include <cmath>
#include <cstring>
#include <utility>

#include <emmintrin.h>

namespace {

// The last line of defence for added output: the voice writes no non-finite sample, but what
// the host's buffer held is checked too, so that a NaN there does not come back from process.
// The test looks at the exponent bits only, which raises no floating-point flag and leaves every
// finite sample as it is; four samples at a time.
void silenceNonFinite(float* samples, int32_t frames) {
    constexpr uint32_t kExponent = 0x7F800000u; // all ones: infinity or NaN
    const __m128i exponent = _mm_set1_epi32(static_cast<int>(kExponent));
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        auto* lanes = reinterpret_cast<__m128i*>(samples + i);
        const __m128i bits = _mm_loadu_si128(lanes);
        const __m128i special = _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent);
        _mm_storeu_si128(lanes, _mm_andnot_si128(special, bits));
    }
    for (; i < frames; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, samples + i, sizeof bits);
        if ((bits & kExponent) == kExponent)
            samples[i] = 0.0f;
    }
}

} // namespace

CEngine::CEngine() : voice(&synthRate) {
    synthRate.set(kInitialSampleRate);
}

// The table set is built for the rate the host gives, when it gives it (or at resume, or at the
// first block for a host that gives neither), so no set is built only to be let go.
void CEngine::takeTables() {
    if (tables.get() != nullptr)
        return;
    tables = CSynthTablesHandle(synthRate.sampleRate);
    voice.takeTables(*tables);
}

void CEngine::setLongestRun(int samples) {
    longestRun = samples < 1 ? 1 : (samples > CVoice::kLongestRun ? CVoice::kLongestRun : samples);
}

void CEngine::takeSettings() {
    settingsExchange.take(
        active, [this](SettingsChange change, float cutoff) { applyChange(change, cutoff); });
}

void CEngine::applyChange(SettingsChange change, float cutoff) {
    switch (change) {
    case SettingsChange::kValues:
        break;
    case SettingsChange::kProgram:
        voice.takeProgram(active, cutoff);
        break;
    case SettingsChange::kFilterMode:
        voice.takeFilterMode(active);
        break;
    case SettingsChange::kCutoff:
        voice.rampCutoffTo(cutoff);
        break;
    case SettingsChange::kGlideTime:
        voice.takeGlideTime(active);
        break;
    case SettingsChange::kArpStepLength:
        voice.takeArpStepLength(active);
        break;
    case SettingsChange::kEnvelopeTimes:
        voice.takeEnvelopeTimes(active);
        break;
    case SettingsChange::kLfoSpeed:
        voice.takeLfoSpeed(active);
        break;
    case SettingsChange::kLfoWave:
        voice.takeLfoWave(active);
        break;
    case SettingsChange::kLfoPulseWidth:
        voice.takeLfoPulseWidth(active);
        break;
    case SettingsChange::kLfoTrigger:
        voice.takeLfoTrigger(active);
        break;
    }
}

void CEngine::queueMidi(int32_t status, int32_t data1, int32_t data2, int32_t offset) {
    eventQueue.push(status, data1, data2, offset);
}

void CEngine::handleMidiEvent(int32_t status, int32_t data1, int32_t data2) {
    switch (status & 0xF0) {
    case 0x80:
        voice.noteOff(data1);
        break;
    case 0x90:
        if (data2 > 0)
            voice.noteOn(data1, data2, active);
        else
            voice.noteOff(data1);
        break;
    case 0xB0:
        handleControlChange(data1, data2);
        break;
    case 0xC0:
        if (listener != nullptr)
            listener->programChangeRequested(data1 & 0x7F);
        break;
    default:
        break;
    }
    // A change the event made (a controller moving a parameter, a program) acts from the next
    // sample on, as every change made between blocks does from the block's first.
    takeSettings();
}

void CEngine::handleControlChange(int32_t controller, int32_t value) {
    switch (controller) {
    case 1:
        voice.moveController1(value);
        break;
    case 65:
        if (value == 0)
            voice.finishGlide();
        break;
    case 123:
        voice.silence();
        break;
    default:
        break;
    }
    if (listener != nullptr)
        listener->controllerMoved(controller, value);
}

// Takes events in arrival order until one with a positive offset is held back. Events due now
// (offset 0, or a negative offset, which counts as 0) act at once.
void CEngine::takeDueEvents() {
    while (!eventQueue.empty()) {
        const int32_t offset = eventQueue.frontOffset();
        const int32_t status = eventQueue.frontStatus();
        const int32_t data1 = eventQueue.frontData1();
        const int32_t data2 = eventQueue.frontData2();
        eventQueue.pop();
        if (offset <= 0) {
            handleMidiEvent(status, data1, data2);
            continue;
        }
        pendingStatus = status;
        pendingData1 = data1;
        pendingData2 = data2;
        pendingOffset = offset;
        return;
    }
}

void CEngine::dispatchHeldBackEvent() {
    pendingOffset = 0;
    handleMidiEvent(pendingStatus, pendingData1, pendingData2);
}

// Events belong to the block they were sent for: whatever the block did not reach acts right
// after its last sample, in order, so nothing spills into a later block.
void CEngine::flushEventsAtBlockEnd() {
    if (pendingOffset > 0)
        dispatchHeldBackEvent();
    while (!eventQueue.empty()) {
        const int32_t status = eventQueue.frontStatus();
        const int32_t data1 = eventQueue.frontData1();
        const int32_t data2 = eventQueue.frontData2();
        eventQueue.pop();
        handleMidiEvent(status, data1, data2);
    }
}

// Runs of samples between events: no event acts inside a run, so the settings hold for it.
void CEngine::render(float* left, float* right, int32_t frames, bool replacing) {
    if (frames <= 0)
        return;
    CFloatModeGuard floatMode;
    takeTables(); // builds only for a host that never set the rate nor resumed
    takeSettings();
    int32_t i = 0;
    while (i < frames) {
        if (pendingOffset == 0)
            takeDueEvents();
        // The held-back event acts after the sample before its offset, at least one sample on.
        int32_t end = frames;
        if (pendingOffset > 0 && pendingOffset < end)
            end = pendingOffset > i ? pendingOffset : i + 1;
        voice.render(active, left + i, right + i, end - i, replacing, longestRun);
        i = end;
        if (pendingOffset > 0 && i >= pendingOffset)
            dispatchHeldBackEvent();
    }
    flushEventsAtBlockEnd();
    if (!replacing) {
        silenceNonFinite(left, frames);
        silenceNonFinite(right, frames);
    }
}

void CEngine::resume() {
    CFloatModeGuard floatMode; // the settling samples run as the render loop would run them
    takeTables();
    takeSettings();
    voice.resume(active);
}

// A new rate re-derives everything that depends on it, so the instrument sounds the same at
// every rate. The filter coefficients follow at their next update.
void CEngine::setSampleRate(float newRate) {
    if (!std::isfinite(newRate) || newRate <= 0.0f)
        return;
    takeSettings();
    // The instance runs at the rate its tables can be built for, so pitch and times agree.
    const float usable = SynthTables::usableRate(newRate);
    if (usable == synthRate.sampleRate) {
        takeTables();
        return;
    }
    // The oscillators move to the new set before the old one is let go.
    CSynthTablesHandle next(usable);
    synthRate.set(usable);
    voice.rateChanged(*next, active);
    tables = std::move(next);
}
