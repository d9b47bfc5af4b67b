// The instrument: one monophonic voice (three oscillators, two envelopes, an LFO, seven filter
// units), its live settings and run-time state, the bank of 128 programs, and the VST 2.4
// operations. The engine side (render loop, MIDI, modulation, arpeggio, glide, programs) lives in
// engine/ and plugin/program_bank.cpp; parameters, texts and chunks in plugin/; the host answers
// in plugin/host_interface.cpp.
#pragma once

#include "engine/live_settings.h"
#include "engine/midi_event_queue.h"
#include "plugin/synth_program.h"
#include "units/filter_bank.h"
#include "units/synth_rate.h"
#include "vst/audio_effect.h"

#include <cstdint>

class COscillator;
class CEnvelope;
class CLfo;
struct SynthTables;

class CTavornSynth : public AudioEffectX {
public:
    using EditorFactory = AEffEditor* (*)(AudioEffect* effect);

    static constexpr int kNumOscillators = 3;
    static constexpr int kNumModSlots = 4;
    static constexpr int32_t kFilterUpdateInterval = 128; // coefficients every 129 samples
    static constexpr float kInitialSampleRate = 44100.0f;
    static constexpr int kRunLength = 64; // longest run of samples rendered unit by unit

    // audioMaster may be null (tests, tools). The factory, when given, creates the editor.
    explicit CTavornSynth(audioMasterCallback audioMaster, EditorFactory makeEditor = nullptr);
    ~CTavornSynth() override;
    CTavornSynth(const CTavornSynth&) = delete;
    CTavornSynth& operator=(const CTavornSynth&) = delete;

    // --- Engine: audio thread ---
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    VstInt32 processEvents(VstEvents* events) override;
    // Renders frames samples into outputs[0] (left) and outputs[1] (right), replacing or adding.
    void renderBlock(float** outputs, VstInt32 frames, bool replacing);
    // The same samples as renderBlock, through the plain per-sample pipeline (for comparison).
    void renderBlockPerSample(float** outputs, VstInt32 frames, bool replacing);
    void handleMidiEvent(VstInt32 status, VstInt32 data1, VstInt32 data2);

    // --- Engine: processing switched off (UI thread) ---
    void resume() override;
    void setSampleRate(float newRate) override;

    // --- Engine operations the parameter side calls (any thread) ---
    void setCutoffTarget(float cutoff);     // starts the cutoff ramp toward cutoff (Hz)
    void updateGlideSamples(float seconds); // glideSamples from a glide time
    void updateArpStepSamples(VstInt32 ms); // arpStepSamples from a step length
    void pushEnvelopeTimes();               // both envelopes' setTimes from the live settings
    void pushLfoSettings();                 // CLfo::set from the live settings

    // --- Programs (plugin/program_bank.cpp) ---
    void initPrograms();
    void storeProgram(VstInt32 program);
    void applyProgram(VstInt32 program);

    // --- Parameters, programs and chunks (plugin/) ---
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void setProgram(VstInt32 program) override;
    VstInt32 getProgram() override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    void storeFilterMode(VstInt32 mode);

    // --- Host interface (plugin/host_interface.cpp) ---
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstInt32 getNumMidiInputChannels() override;

    // --- Owned units, created by the constructor, deleted by the destructor ---
    COscillator* oscillators[kNumOscillators] = {};
    CEnvelope* ampEnvelope = nullptr;
    CEnvelope* modEnvelope = nullptr;
    CLfo* lfo = nullptr;
    MidiEventQueue* eventQueue = nullptr;

    // This instance's sample rate and the shared, immutable tables built for it.
    SynthRate synthRate;
    CFilterBank filters{&synthRate}; // after synthRate, which the units read
    const SynthTables* tables = nullptr;

    SynthProgram programs[kNumPrograms] = {};
    LiveSettings live = {};

    // --- Run-time state of the voice ---
    float rampFactor = 1.0f / 2205.0f; // fraction of a 50 ms ramp covered per sample
    int32_t currentNote = -1;          // key that sounds, -1 = none
    int32_t pendingOffset = 0;         // offset of the held-back event, 0 = none
    int32_t currentProgram = 0;
    float velocityValue = 0.0f;
    float ctrl1Value = 0.0f;
    float velocityStep = 0.0f;
    float ctrl1Step = 0.0f;
    float velocityTarget = 0.0f;
    float ctrl1Target = 0.0f;
    int32_t pendingStatus = 0;
    int32_t pendingData1 = 0;
    int32_t pendingData2 = 0;
    int32_t filterUpdateCounter = 0; // counts 128..0; coefficients are pushed when it reads 128
    int32_t arpStepIndex = 0;
    int32_t arpStepSamples = 0;
    int32_t arpCountdown = 0;
    int32_t glidePitch = 0;       // the note's base pitch, cents
    int32_t glideStep = 0;        // cents x 16384 per sample
    int32_t glideTarget = 0;      // cents
    int32_t glideAccumulator = 0; // cents x 16384
    float glideSamples = 0.0f;
    bool glideActive = false;
    float cutoffTarget = 0.0f;
    float cutoffStep = 0.0f;
    int32_t pulseWidthBase[kNumOscillators] = {};

private:
    void storeParameter(VstInt32 index, float value);
    void startNote(int32_t note, int32_t velocity);
    void releaseNote();
    void handleControlChange(int32_t controller, int32_t value);
    void updateFilter(float cutoff, float resonance, float filterParam);
    void renderSample(float& outLeft, float& outRight);
    void renderSilence(float* left, float* right, int n, bool replacing);
    bool voiceIsSteady() const;
    int renderSteadyVoice(float* left, float* right, int n, bool replacing);
    void mixRun(const float (&out)[kNumOscillators][kRunLength], float* mix, int n) const;
    void writeRun(const float* mix, const float* gain, float* left, float* right, int n,
                  bool replacing) const;
    void setOscillatorPitch(int j, int64_t cents);
    float mixerInput(int j, float out, float nextOut, float oscVolume) const;
    void advanceFilterCounter(int n);
    void advanceRampsBy(int n);
    static void writeFrame(float** outputs, VstInt32 i, float outLeft, float outRight,
                           bool replacing);
    void takeDueEvents();
    void dispatchHeldBackEvent();
    void flushEventsAtBlockEnd();
    void startGlide(int32_t pitch);
    void advanceGlide();
};

// New coefficients for the selected unit when the filter counter reads its reload value.
inline void CTavornSynth::updateFilter(float cutoff, float resonance, float filterParam) {
    if (filterUpdateCounter != kFilterUpdateInterval)
        return;
    filters.setCutoff(filterTypeFromIndex(live.filterType), cutoff, resonance, filterParam);
}
