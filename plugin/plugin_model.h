// The instrument as a plug-in, in no particular format: the bank of 128 program records, the
// parameters, their texts, the state chunks and the MIDI controller map. It owns the engine and
// hands it a record's settings whenever the current record changes.
#pragma once

#include "engine/engine.h"
#include "engine/engine_listener.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_listener.h"
#include "plugin/synth_program.h"

#include <cstdint>

class CPluginModel : private IEngineListener {
public:
    static constexpr const char* kEffectName = "TavornMicro";
    static constexpr const char* kVendorName = "Brumek Software";
    static constexpr const char* kProductName = "TavornMicro";
    static constexpr int32_t kVendorVersion = 1000;
    static constexpr int kProgramNameChars = 24; // program names give and take at most this

    CPluginModel();
    CPluginModel(const CPluginModel&) = delete;
    CPluginModel& operator=(const CPluginModel&) = delete;

    void setListener(IPluginListener* newListener) { listener = newListener; }
    CEngine& engine() { return synthEngine; }
    const CEngine& engine() const { return synthEngine; }

    // --- Parameters (any thread; the audio thread for MIDI controllers) ---
    // Indices outside 0..63 change nothing; values outside 0..1 are limited to it, NaN is
    // ignored; the table converts the rest.
    void setParameter(int32_t index, float value);
    // Sets a parameter to a value of its field, for formats whose values are the fields' own
    // (seconds, Hz): a normalised value cannot give every float back. The field is taken as
    // it is, with setParameter's side effects; indices outside 0..63 change nothing.
    void setParameterField(int32_t index, FieldValue field);
    float getParameter(int32_t index) const; // 0 outside 0..63
    // Texts of at most 8 characters, zero-padded to 9 bytes; "Unknown" names and displays an
    // index outside 0..63, whose label is empty.
    void getParameterName(int32_t index, char* text) const;
    void getParameterLabel(int32_t index, char* text) const;
    void getParameterDisplay(int32_t index, char* text) const;

    // --- Programs (user-interface thread; applyProgram also from MIDI) ---
    // Programs outside 0..127 are ignored.
    void setProgram(int32_t program);
    int32_t getProgram() const { return currentProgram; }
    // Names of at most 24 characters, zero-padded to 25 bytes; setting keeps bytes 25 to 63.
    void setProgramName(const char* name);
    void getProgramName(char* name) const;
    // false, and nothing written, for a program outside 0..127.
    bool getProgramNameIndexed(int32_t program, char* text) const;

    // --- State chunks: the current record (332 bytes) or the bank (42496 bytes) ---
    int32_t getChunk(void** data, bool isPreset);
    // Takes a chunk of exactly its kind's size and returns it; 0 for any other.
    int32_t setChunk(const void* data, int32_t byteSize, bool isPreset);

    // The current record, for reading (tests, tools).
    const SynthProgram& program(int32_t index) const { return programs[index]; }

private:
    void controllerMoved(int32_t controller, int32_t value) override;
    void programChangeRequested(int32_t program) override;
    void applyProgram(int32_t program);
    void storeParameter(int32_t index, float value);
    void storeField(const ParameterInfo& info, FieldValue field);
    // Hands the current record to the engine and announces change.
    void publish(SettingsChange change, float cutoff = 0.0f);

    CEngine synthEngine;
    SynthProgram programs[kNumPrograms] = {};
    int32_t currentProgram = 0;
    IPluginListener* listener = nullptr;
};
