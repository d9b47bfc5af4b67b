// The edit controller of the LV2 UI: the editor's values come from a copy of the current
// record that port events and the plug-in's record messages keep up to date, and its changes
// go to the plug-in only as port writes, between touch events where the host offers them.
// After each gesture it asks the plug-in for its record, which shows what the plug-in made of
// the change (a filter mode the selected type does not take is stored as 0).
#pragma once

#include <cstdint>

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "editor/edit_controller.h"
#include "plugin/synth_program.h"

class CLv2EditController : public CEditController {
public:
    // touch may be null (hosts without ui:touch); nyquist is half the host's sample rate.
    CLv2EditController(LV2UI_Write_Function write, LV2UI_Controller controller,
                       const LV2UI_Touch* touch, const LV2_URID_Map& map, float nyquist);

    float getValue(int index) override;
    void setValue(int index, float value) override;
    void getDisplay(int index, char* text) override;
    void beginGesture(int index) override;
    void endGesture(int index) override;

    // A control port's value from the host, converted as the plug-in converts it.
    void portChanged(uint32_t port, float value);
    // The plug-in's current record, sent after program changes, states and MIDI controllers.
    void recordChanged(const SynthProgram& newRecord);
    // Asks the plug-in for its record: an empty atom of the request type into its events port.
    void requestRecord();

private:
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch;
    LV2_URID eventTransfer;
    LV2_URID recordRequest;
    float nyquist;
    SynthProgram record;
};
