// The engine: the MIDI event queue, the voice, the per-rate tables and the block loop, which
// renders runs between events so that each event acts at its own sample. Settings reach it
// through its settings exchange; MIDI controllers and program changes go up to its listener.
#pragma once

#include "engine/engine_listener.h"
#include "engine/engine_settings.h"
#include "engine/midi_event_queue.h"
#include "engine/settings_exchange.h"
#include "engine/voice.h"
#include "units/synth_rate.h"
#include "units/synth_tables_handle.h"

#include <cstdint>

struct SynthTables;

class CEngine {
public:
    static constexpr float kInitialSampleRate = 44100.0f;

    CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    void setListener(IEngineListener* newListener) { listener = newListener; }

    // --- Settings (any thread): write exchange().incoming(), then announce the change ---
    CSettingsExchange& exchange() { return settingsExchange; }
    // The settings the audio thread plays from (audio thread, or processing off).
    const EngineSettings& settings() const { return active; }

    // --- Audio thread ---
    // Queues one MIDI message due at offset frames into the next block; a full queue drops it.
    void queueMidi(int32_t status, int32_t data1, int32_t data2, int32_t offset);
    // frames samples into left and right, replacing or added to them.
    void render(float* left, float* right, int32_t frames, bool replacing);

    // --- Processing switched off (user-interface thread) ---
    void resume();
    // A rate of zero, below zero or not a number is ignored; others are brought into the range
    // the tables can be built for.
    void setSampleRate(float newRate);
    const SynthRate& rate() const { return synthRate; }
    const SynthTables* tableSet() const { return tables.get(); }

    // The longest run the block loop renders in one go, 1..CVoice::kLongestRun (for comparing
    // run lengths; every length gives the same samples).
    void setLongestRun(int samples);

    // Takes the announced settings now (processing off, or the audio thread).
    void takeSettings();
    const CVoice& voiceState() const { return voice; }
    int32_t queuedEvents() const { return eventQueue.size(); }
    bool holdsBackEvent() const { return pendingOffset > 0; }

private:
    void applyChange(SettingsChange change, float cutoff);
    void handleMidiEvent(int32_t status, int32_t data1, int32_t data2);
    void handleControlChange(int32_t controller, int32_t value);
    void takeDueEvents();
    void dispatchHeldBackEvent();
    void flushEventsAtBlockEnd();
    void takeTables(); // this instance's share of the table set for its rate, if it has none

    SynthRate synthRate;       // declared first: the voice's units read it while they are built
    CSynthTablesHandle tables; // this instance's share of the tables for its rate, once known
    CSettingsExchange settingsExchange;
    EngineSettings active = {};
    CVoice voice;
    MidiEventQueue eventQueue;
    IEngineListener* listener = nullptr;
    int longestRun = CVoice::kLongestRun;
    int32_t pendingOffset = 0; // offset of the held-back event, 0 = none
    int32_t pendingStatus = 0;
    int32_t pendingData1 = 0;
    int32_t pendingData2 = 0;
};
