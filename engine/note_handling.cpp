// MIDI input: queueing the host's events and acting on them inside the render loop (notes,
// controllers, program change). The voice is monophonic with last-note priority.
#include "engine/ramp.h"
#include "engine/tavorn_synth.h"
#include "units/envelope.h"
#include "units/lfo.h"
#include "units/oscillator.h"

namespace {

// Parameter indices that MIDI controllers drive.
constexpr VstInt32 kParamVolume = 0;
constexpr VstInt32 kParamPanning = 1;
constexpr VstInt32 kParamCutoff = 6;
constexpr VstInt32 kParamResonance = 7;
constexpr VstInt32 kParamGlideMode = 8;
constexpr VstInt32 kParamGlideSpeed = 9;
// Indexed by controller - 80, so controller 80 drives parameter 49 and controller 83 drives 61.
constexpr VstInt32 kParamModAmount[4] = {49, 53, 57, 61};

constexpr float kCtrl1Scale = 0.015625f; // 1/64: controller 1 maps to -1 .. 63/64

} // namespace

// Only queues the messages; takeDueEvents and flushEventsAtBlockEnd later pop them and pass them
// to handleMidiEvent.
VstInt32 CTavornSynth::processEvents(VstEvents* events) {
    if (!events)
        return 1;
    // The host's list holds numEvents pointers, past the two that the structure declares.
    VstEvent* const* list = events->events;
    for (VstInt32 n = 0; n < events->numEvents; ++n) {
        const VstEvent* event = list[n];
        // The type check has to come before the cast below, which is valid for MIDI events only.
        if (!event || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const auto byte = [midi](int k) { return static_cast<unsigned char>(midi->midiData[k]); };
        // A full queue drops the newest events and keeps the waiting ones.
        eventQueue->push(byte(0), byte(1) & 0x7F, byte(2) & 0x7F, midi->deltaFrames);
    }
    return 1;
}

void CTavornSynth::handleMidiEvent(VstInt32 status, VstInt32 data1, VstInt32 data2) {
    switch (status & 0xF0) {
    case 0x80:
        // Only the latest key can end the voice: with 60 held and then 64 played, letting go of 60
        // changes nothing.
        if (data1 == currentNote)
            releaseNote();
        break;
    case 0x90:
        // A note-on with velocity 0 counts as a note-off, as MIDI allows.
        if (data2 > 0)
            startNote(data1, data2);
        else if (data1 == currentNote)
            releaseNote();
        break;
    case 0xB0:
        handleControlChange(data1, data2);
        break;
    case 0xC0:
        applyProgram(data1 & 0x7F);
        break;
    default:
        break;
    }
}

void CTavornSynth::handleControlChange(int32_t controller, int32_t value) {
    const float normalised = static_cast<float>(value) / 127.0f;
    switch (controller) {
    case 1:
        // The controller's middle, 64, gives 0; value 96 gives 32 / 64 = 0.5.
        startRamp(ctrl1Value, ctrl1Step, ctrl1Target, static_cast<float>(value - 64) * kCtrl1Scale,
                  rampFactor);
        break;
    case 5:
        setParameterAutomated(kParamGlideSpeed, normalised);
        break;
    case 7:
        setParameterAutomated(kParamVolume, normalised);
        break;
    case 8:
        setParameterAutomated(kParamPanning, normalised);
        break;
    case 65:
        // advanceGlide runs on glideActive alone and does not look at the mode, so a glide under
        // way must be ended here, at its target pitch.
        if (value == 0 && glideActive) {
            glidePitch = glideTarget;
            glideActive = false;
        }
        setParameterAutomated(kParamGlideMode, value > 0 ? 1.0f : 0.0f);
        break;
    case 75:
        setParameterAutomated(kParamCutoff, normalised);
        break;
    case 76:
        setParameterAutomated(kParamResonance, normalised);
        break;
    case 80:
    case 81:
    case 82:
    case 83:
        setParameterAutomated(kParamModAmount[controller - 80], normalised);
        break;
    case 123: // all notes off: silent at once, without a release
        // The render loop takes -1 as no voice and writes silence; it also keeps the next note
        // from gliding.
        currentNote = -1;
        break;
    default:
        break;
    }
}

void CTavornSynth::startNote(int32_t note, int32_t velocity) {
    // Decided before currentNote is overwritten, since -1 there means no earlier pitch to glide
    // from. A released note still counts as one.
    const bool glides = live.glideMode != 0 && live.glideSpeed != 0.0f && currentNote != -1;
    currentNote = note;
    startRamp(velocityValue, velocityStep, velocityTarget, static_cast<float>(velocity) / 127.0f,
              rampFactor);

    // In cents: key 60 gives 63 * 100 = 6300.
    const int32_t pitch = (note + 3) * 100; // key 0 sits at pitch 300
    if (glides)
        startGlide(pitch);
    else
        glidePitch = pitch;

    // Modulation may have left an oscillator at another pulse width, so each note starts again
    // from the settings.
    for (int j = 0; j < kNumOscillators; ++j) {
        const OscSettings& osc = live.osc[j];
        pulseWidthBase[j] = osc.pulseWidth;
        oscillators[j]->setPulseWidth(osc.pulseWidth);
        oscillators[j]->setWave(osc.wave);
        oscillators[j]->setSync(osc.sync != 0);
    }
    // Also clears a glide still running from the previous note when this one does not glide;
    // otherwise advanceGlide would pull glidePitch back to the old target.
    glideActive = glides;

    ampEnvelope->noteOn();
    modEnvelope->noteOn();

    // Puts back the LFO speed from the settings, which a modulation slot may have replaced during
    // the last note.
    pushLfoSettings();
    if (live.lfoTrigger)
        lfo->restart();
}

// currentNote keeps its value, so the render loop goes on running the voice through the envelopes'
// release.
void CTavornSynth::releaseNote() {
    ampEnvelope->noteOff();
    modEnvelope->noteOff();
}
