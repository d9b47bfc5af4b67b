/*
 * Keeps the editor's copy of the current record in step with the plug-in. An edit is stored in the
 * copy, written to the host as a port value and then reported back to the editor; port values and
 * whole records from the host go into the same copy and are reported the same way, but are not
 * written back to the host. Values pass through the field's form, so getValue reads what was
 * stored and not what was asked for.
 */
#include "lv2/ui/lv2_edit_controller.h"

#include <cstring>

#include <lv2/atom/atom.h>

#include "lv2/lv2_identity.h"
#include "lv2/port_values.h"
#include "plugin/parameter_table.h"
#include "plugin/parameter_texts.h"
#include "plugin/record_settings.h"

namespace {

// The cast turns a negative index into a huge number, so one comparison checks both ends.
bool isParameter(int index) {
    return static_cast<unsigned>(index) < static_cast<unsigned>(kNumParams);
}

} // namespace

CLv2EditController::CLv2EditController(LV2UI_Write_Function write, LV2UI_Controller controller,
                                       const LV2UI_Touch* touch, const LV2_URID_Map& map,
                                       float nyquist)
    : write(write), controller(controller), touch(touch),
      eventTransfer(map.map(map.handle, LV2_ATOM__eventTransfer)),
      recordRequest(map.map(map.handle, kLv2RecordRequest)), nyquist(nyquist) {
    setDefaultProgram(record, 1);
}

void CLv2EditController::requestRecord() {
    // The request is a bare atom header: its body size is 0 and its type alone carries the
    // meaning.
    const LV2_Atom request = {0, recordRequest};
    write(controller, kLv2EventsPort, sizeof request, eventTransfer, &request);
}

float CLv2EditController::getValue(int index) {
    if (!isParameter(index))
        return 0.0f;
    const ParameterInfo& info = kParameterTable[index];
    return normalizedFromField(info, readField(info, record), nyquist);
}

void CLv2EditController::setValue(int index, float value) {
    if (!isParameter(index))
        return;
    const ParameterInfo& info = kParameterTable[index];
    const FieldValue field = fieldForSet(info, value, record, nyquist);
    writeField(info, field, record);
    // The port value is taken from the stored field, not from the argument, so the host gets what
    // the copy holds.
    const float port = portFromField(info, field);
    // Format 0 marks a plain float for a control port.
    write(controller, static_cast<uint32_t>(index), sizeof port, 0, &port);
    notifyChanged(index, getValue(index));
}

void CLv2EditController::getDisplay(int index, char* text) {
    writeParameterDisplay(index, record, text);
}

void CLv2EditController::beginGesture(int index) {
    if (touch != nullptr && isParameter(index))
        touch->touch(touch->handle, static_cast<uint32_t>(index), true);
}

void CLv2EditController::endGesture(int index) {
    if (touch != nullptr && isParameter(index))
        touch->touch(touch->handle, static_cast<uint32_t>(index), false);
    requestRecord();
}

void CLv2EditController::portChanged(uint32_t port, float value) {
    // Only NaN differs from itself; it is dropped before it can reach the record.
    if (port >= kNumParams || value != value)
        return;
    const ParameterInfo& info = kParameterTable[port];
    FieldValue field;
    if (portIsField(info))
        field.real = limitedPortValue(info, value);
    else
        field = fieldFromNormalized(info, normalizedFromPort(info, value, nyquist), nyquist);
    writeField(info, field, record);
    notifyChanged(static_cast<int>(port), getValue(static_cast<int>(port)));
}

void CLv2EditController::recordChanged(const SynthProgram& newRecord) {
    std::memcpy(&record, &newRecord, sizeof record);
    // A new record may change any parameter, so all are reported, after the whole copy is in
    // place.
    for (int index = 0; index < kNumParams; ++index)
        notifyChanged(index, getValue(index));
}
