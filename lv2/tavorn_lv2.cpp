/*
 * Connects the synth model to an LV2 host. Each run first takes a restored state, then changed
 * control ports, then MIDI, then answers the UI, and finally renders. Restored states reach the
 * audio thread through stateSlot, or directly when the host gives no worker. Two flags link the
 * steps: adoptControls makes the ports' present values the new baseline after a load, so that they
 * do not overwrite it, and sendRecord asks for the current record to be sent on the notify port.
 */
#include "lv2/tavorn_lv2.h"

#include <bit>
#include <cstring>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include "engine/float_mode_guard.h"
#include "lv2/port_values.h"
#include "plugin/parameter_table.h"

namespace {

// Compares bits, not values: 0.0 and -0.0 count as different, and a NaN equals the same NaN.
bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

CTavornLv2::CTavornLv2(double sampleRate, const LV2_URID_Map& map) {
    urids.midiEvent = map.map(map.handle, LV2_MIDI__MidiEvent);
    urids.atomChunk = map.map(map.handle, LV2_ATOM__Chunk);
    urids.atomInt = map.map(map.handle, LV2_ATOM__Int);
    urids.atomSequence = map.map(map.handle, LV2_ATOM__Sequence);
    urids.bankKey = map.map(map.handle, kLv2BankKey);
    urids.programNumberKey = map.map(map.handle, kLv2ProgramNumberKey);
    urids.programKey = map.map(map.handle, kLv2ProgramKey);
    urids.recordRequest = map.map(map.handle, kLv2RecordRequest);
    urids.recordMessage = map.map(map.handle, kLv2RecordMessage);
    CFloatModeGuard floatMode(CFloatModeGuard::Denormals::kKept);
    pluginModel.setListener(this);
    pluginModel.engine().setSampleRate(static_cast<float>(sampleRate));
    // The ports start at the Turtle file's defaults, which are the initial program's values.
    const SynthProgram& record = pluginModel.program(pluginModel.getProgram());
    for (int32_t index = 0; index < kNumParams; ++index) {
        const ParameterInfo& info = kParameterTable[index];
        // With this baseline, ports that still hold their defaults in the first run count as
        // unchanged and write nothing.
        takenControls[index] = portFromField(info, readField(info, record));
    }
}

void CTavornLv2::connectPort(uint32_t port, void* data) {
    // Control ports are numbered like the parameters, so the port number indexes controls
    // directly. A port that is not connected stays null, and the code that reads it checks for
    // that.
    if (port < kNumParams)
        controls[port] = static_cast<const float*>(data);
    else if (port == kLv2EventsPort)
        events = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == kLv2LeftPort)
        left = static_cast<float*>(data);
    else if (port == kLv2RightPort)
        right = static_cast<float*>(data);
    else if (port == kLv2NotifyPort)
        notify = static_cast<LV2_Atom_Sequence*>(data);
}

void CTavornLv2::activate() {
    CFloatModeGuard floatMode(CFloatModeGuard::Denormals::kKept);
    pluginModel.engine().resume();
}

void CTavornLv2::deactivate() {}

void CTavornLv2::run(uint32_t frames) {
    {
        CFloatModeGuard floatMode(CFloatModeGuard::Denormals::kKept);
        // The order matters. A state taken here sets adoptControls before the ports are read, and
        // a record request found among the events is answered in the same run, with the port
        // changes already in the record.
        takeRestoredState();
        takeControlPorts();
        queueMidiEvents();
        writeNotifyPort();
    }
    // Checked this late so that ports, events and the UI are served even when no audio output is
    // connected.
    if (left == nullptr || right == nullptr)
        return;
    // The block loop takes int32 frame counts; hosts' blocks are far shorter than 2^31.
    const uint32_t limit = INT32_MAX;
    pluginModel.engine().render(left, right, static_cast<int32_t>(frames < limit ? frames : limit),
                                true);
}

// A port value of NaN is no value: the field keeps what it holds. Other values are limited to
// the port's range; real fields take the value itself, the others go through setParameter's
// conversion, so rounding and list limits are the same as for a normalised value.
void CTavornLv2::takeControlPorts() {
    // After a load the ports still show the values from before it. They are recorded but not
    // applied, so the loaded record stands until a port really moves.
    if (adoptControls) {
        adoptControls = false;
        for (int32_t index = 0; index < kNumParams; ++index)
            if (controls[index] != nullptr)
                takenControls[index] = *controls[index];
        return;
    }
    for (int32_t index = 0; index < kNumParams; ++index) {
        if (controls[index] == nullptr)
            continue;
        const float value = *controls[index];
        // The NaN test comes before the baseline is updated, so a NaN leaves no trace and the last
        // real value stays the one to compare with.
        if (sameBits(value, takenControls[index]) || value != value)
            continue;
        // Keeps the raw value, not the limited one. A port stuck at 150 in a 0..100 range is
        // applied once as 100 and then counts as unchanged; otherwise it would be written again in
        // each run and undo what MIDI sets.
        takenControls[index] = value;
        const ParameterInfo& info = kParameterTable[index];
        if (portIsField(info)) {
            FieldValue field;
            field.real = limitedPortValue(info, value);
            pluginModel.setParameterField(index, field);
        } else {
            pluginModel.setParameter(
                index, normalizedFromPort(info, value, pluginModel.engine().rate().nyquist));
        }
    }
}

// Each MIDI event goes into the engine's queue at its frame, as VST 2.4 events do; the queue
// decides about frames beyond the block. Events that do not fit in the sequence end the walk.
void CTavornLv2::queueMidiEvents() {
    // The type check skips a buffer that holds something other than a sequence.
    if (events == nullptr || events->atom.type != urids.atomSequence)
        return;
    const auto* begin = reinterpret_cast<const uint8_t*>(&events->body);
    // atom.size counts what follows the atom header, including the sequence body's own 8 bytes,
    // which is why the first event starts behind them.
    const uint8_t* end = begin + events->atom.size;
    const uint8_t* at = begin + sizeof(LV2_Atom_Sequence_Body);
    CEngine& engine = pluginModel.engine();
    while (at + sizeof(LV2_Atom_Event) <= end) {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(at);
        const uint32_t size = event->body.size;
        // The loop condition guarantees room for the event header, so the subtraction cannot wrap.
        // Adding size to the pointer instead could run past the end for a huge size.
        if (size > static_cast<size_t>(end - at) - sizeof(LV2_Atom_Event))
            break;
        if (event->body.type == urids.recordRequest)
            sendRecord = true;
        // Longer messages, such as system exclusive, are passed over, but the walk goes on behind
        // them.
        if (event->body.type == urids.midiEvent && size >= 1 && size <= 3) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(event + 1);
            const int64_t frame = event->time.frames;
            // Narrowed with limits, since a plain cast of a 64-bit time could turn a late event
            // into a negative or early one.
            const int32_t offset =
                frame < 0 ? 0 : (frame > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frame));
            // Data bytes the message lacks are sent as 0, and the mask keeps the others within
            // 0..127.
            engine.queueMidi(bytes[0], size > 1 ? bytes[1] & 0x7F : 0,
                             size > 2 ? bytes[2] & 0x7F : 0, offset);
        }
        // Events start on 8-byte boundaries: a three-byte message takes 16 + 3 = 19 bytes, so the
        // next event is 24 bytes on.
        at += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event) + size));
    }
}

void CTavornLv2::writeNotifyPort() {
    // Before each run the host puts the buffer's capacity in atom.size. It must be read now,
    // because the lines below replace it with the size of what was written.
    const uint32_t capacity = notify != nullptr ? notify->atom.size : 0;
    if (capacity < sizeof(LV2_Atom_Sequence_Body))
        return;
    notify->atom.type = urids.atomSequence;
    // Starts as an empty sequence, so the host finds a valid one even when there is nothing to
    // send.
    notify->atom.size = sizeof(LV2_Atom_Sequence_Body);
    notify->body.unit = 0;
    notify->body.pad = 0;
    const uint32_t message = sizeof(LV2_Atom_Event) + kProgramBytes;
    // When the record does not fit, sendRecord stays set and a later run tries again.
    if (!sendRecord || capacity < sizeof(LV2_Atom_Sequence_Body) + message)
        return;
    auto* event = reinterpret_cast<LV2_Atom_Event*>(&notify->body + 1);
    event->time.frames = 0;
    event->body.type = urids.recordMessage;
    event->body.size = kProgramBytes;
    std::memcpy(event + 1, &pluginModel.program(pluginModel.getProgram()), kProgramBytes);
    // The size grows by the padded event: 16 + 332 = 348 bytes become 352.
    notify->atom.size += lv2_atom_pad_size(message);
    sendRecord = false;
}

void CTavornLv2::takeRestoredState() {
    if (const RestoredState* restored = stateSlot.take()) {
        applyRestored(*restored);
        // Released only after the state was applied, because restored points into the slot and
        // fill may overwrite it from here on.
        stateSlot.release();
    }
}

void CTavornLv2::applyRestored(const RestoredState& restored) {
    // The number goes first, since a single record is meant for the program that is then current.
    // Negative means that the state named none.
    if (restored.programNumber >= 0)
        pluginModel.setProgram(restored.programNumber);
    if (restored.hasBank)
        pluginModel.setChunk(restored.bank, kBankBytes, false);
    if (restored.hasProgram)
        pluginModel.setChunk(&restored.program, kProgramBytes, true);
    adoptControls = true;
}

LV2_State_Status CTavornLv2::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    CFloatModeGuard floatMode(CFloatModeGuard::Denormals::kKept);
    // The audio thread may be loading a bank into the model right now; waiting avoids saving half
    // of the old one and half of the new.
    stateSlot.waitWhileTaken();
    void* data = nullptr;
    pluginModel.getChunk(&data, false);
    const void* bank = data;
    int32_t program = pluginModel.getProgram();
    // A state restored but not yet taken by the audio thread is the state to save.
    RestoredState& waiting = saveScratch;
    if (stateSlot.peek(waiting)) {
        // The waiting state may lack a bank. Filling in the model's own gives the complete bank
        // that a saved state needs.
        if (!waiting.hasBank)
            std::memcpy(waiting.bank, data, kBankBytes);
        if (waiting.programNumber >= 0)
            program = waiting.programNumber;
        // Comes after program is settled, so the lone record replaces the entry it will occupy
        // once the audio thread takes the state.
        if (waiting.hasProgram)
            waiting.bank[program] = waiting.program;
        bank = waiting.bank;
    }
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    LV2_State_Status status =
        store(handle, urids.bankKey, bank, kBankBytes, urids.atomChunk, flags);
    if (status == LV2_STATE_SUCCESS)
        status =
            store(handle, urids.programNumberKey, &program, sizeof program, urids.atomInt, flags);
    return status;
}

LV2_State_Status CTavornLv2::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                     const LV2_Worker_Schedule* schedule) {
    // A member, because a state with its bank is more than 42 KB, a lot for an unknown thread's
    // stack. It is reused, so the flags must be reset; old bank bytes may stay, as hasBank guards
    // them.
    RestoredState& restored = restoreScratch;
    restored.hasBank = false;
    restored.hasProgram = false;
    restored.programNumber = -1;
    struct Property {
        LV2_URID key;
        LV2_URID type;
        size_t size;
        void* target;
        bool* found;
    };
    bool hasNumber = false;
    // Describes each property once, so the loop below can check and copy them all alike. hasNumber
    // is separate because RestoredState marks a missing number by -1 instead of a flag.
    const Property properties[] = {
        {urids.bankKey, urids.atomChunk, kBankBytes, restored.bank, &restored.hasBank},
        {urids.programNumberKey, urids.atomInt, sizeof(int32_t), &restored.programNumber,
         &hasNumber},
        {urids.programKey, urids.atomChunk, kProgramBytes, &restored.program, &restored.hasProgram},
    };
    for (const Property& property : properties) {
        size_t size = 0;
        uint32_t type = 0;
        uint32_t flags = 0;
        const void* value = retrieve(handle, property.key, &size, &type, &flags);
        // A missing property is no error by itself: a preset brings a record without a bank.
        if (value == nullptr)
            continue;
        // Values have gone no further than the scratch copy, so a failure here leaves the running
        // program untouched.
        if (type != property.type)
            return LV2_STATE_ERR_BAD_TYPE;
        if (size != property.size)
            return LV2_STATE_ERR_UNKNOWN;
        std::memcpy(property.target, value, size);
        *property.found = true;
    }
    // The unsigned cast catches negative numbers with the same comparison: -1 becomes 4294967295.
    // This protects the index into the bank in save.
    if (hasNumber && static_cast<uint32_t>(restored.programNumber) >= kNumPrograms)
        return LV2_STATE_ERR_UNKNOWN;
    if (!restored.hasBank && !restored.hasProgram && !hasNumber)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (schedule != nullptr) {
        // Filled before the work is scheduled, so that the state is ready whenever the worker's
        // answer arrives.
        stateSlot.fill(restored);
        // A dummy payload; the state itself travels in the slot.
        const uint32_t token = 0;
        if (schedule->schedule_work(schedule->handle, sizeof token, &token) == LV2_WORKER_SUCCESS)
            return LV2_STATE_SUCCESS;
        // No room in the worker's queue: the next run takes the slot all the same.
        return LV2_STATE_SUCCESS;
    }
    CFloatModeGuard floatMode(CFloatModeGuard::Denormals::kKept);
    // Without a worker the host must not call run during restore, so the model can be changed from
    // this thread.
    applyRestored(restored);
    return LV2_STATE_SUCCESS;
}

void CTavornLv2::parameterChanged(int32_t /*index*/, float /*value*/) {}

// A MIDI controller moved a parameter: the UI hears of it through the record.
void CTavornLv2::parameterAutomated(int32_t /*index*/, float /*value*/) {
    // Just sets a flag; writeNotifyPort sends one record however many controllers moved in the
    // block.
    sendRecord = true;
}

// Another program's values now differ from what the ports show, so the ports are adopted instead
// of applied, and the UI gets the new record.
void CTavornLv2::programLoaded() {
    adoptControls = true;
    sendRecord = true;
}
