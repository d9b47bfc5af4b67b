// The LV2 adapter: the plug-in model behind 64 control ports (one per parameter, in the field's
// own unit), an atom sequence of MIDI events, two audio outputs and the state interface, whose
// bank and program records are the bytes of the VST 2.4 chunks.
#pragma once

#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "lv2/lv2_identity.h"
#include "lv2/state_slot.h"
#include "plugin/plugin_listener.h"
#include "plugin/plugin_model.h"

struct TavornUrids {
    LV2_URID midiEvent;
    LV2_URID atomChunk;
    LV2_URID atomInt;
    LV2_URID atomSequence;
    LV2_URID bankKey;
    LV2_URID programNumberKey;
    LV2_URID programKey;
    LV2_URID recordRequest;
    LV2_URID recordMessage;
};

class CTavornLv2 final : private IPluginListener {
public:
    // features must hold urid:map (the descriptor refuses an instance without it).
    CTavornLv2(double sampleRate, const LV2_URID_Map& map);

    // --- Instantiation thread ---
    void connectPort(uint32_t port, void* data);
    void activate();
    void deactivate();

    // --- Audio thread ---
    void run(uint32_t frames);
    // The worker's answer to a threaded restore: the restored state goes in here.
    void takeRestoredState();

    // --- State (save: any thread but instantiation; restore: see restore's comment) ---
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    // Checks every property before it changes anything: a wrong size or type is refused with
    // nothing changed. With a worker schedule (thread-safe restore) the state waits in the slot
    // for the audio thread; without one the host runs nothing else and it is taken at once.
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Worker_Schedule* schedule);

    CPluginModel& model() { return pluginModel; }

private:
    void parameterChanged(int32_t index, float value) override;
    void parameterAutomated(int32_t index, float value) override;
    void programLoaded() override;

    void applyRestored(const RestoredState& restored);
    void takeControlPorts();
    void queueMidiEvents();
    // The notify port's sequence for this run: the current record when the UI asked for it or
    // something other than the host's ports changed it, else empty.
    void writeNotifyPort();

    CPluginModel pluginModel;
    TavornUrids urids;
    const float* controls[kNumParams] = {};
    const LV2_Atom_Sequence* events = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    // The control values last taken: a port acts only when its value changes, so a program
    // that a state, a preset or a MIDI program change loaded is not undone by ports the host
    // has not moved.
    float takenControls[kNumParams] = {};
    // After a program was loaded, the ports' current values are taken as seen, not applied.
    bool adoptControls = false;
    bool sendRecord = false;
    CStateSlot stateSlot;
    RestoredState restoreScratch; // restoring thread
    RestoredState saveScratch;    // saving thread
};
