/*
 * Passes the host's calls on to pluginModel and carries the model's news back. Audio calls go to
 * the model's engine: processEvents queues the MIDI of a block, and the two process calls render
 * it. Parameter, program and chunk calls go to the model with index and value unchanged, so no
 * range is checked here. News returns through the listener callbacks at the end, which the
 * constructor registers: one goes to the host, the others to the editor while it is open.
 */
#include "vst/tavorn_vst.h"

#include "plugin/padded_text.h"

#include <cstring>

namespace {

// Hosts recognise a plug-in in saved projects by this number, so changing it would keep them from
// finding this one again.
constexpr VstInt32 kUniqueId = vstFourCharCode('Q', 'x', 'M', 'b');

// The only can-do texts answered yes; the comparison is exact (case and length).
constexpr const char* kSupportedFeatures[] = {"receiveVstEvents", "receiveVstMidiEvent"};

} // namespace

CTavornVst::CTavornVst(audioMasterCallback audioMaster, EditorFactory makeEditor)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    // The record is filled in here because VSTPluginMain hands it to the host as soon as the
    // constructor returns.
    setNumInputs(0);
    setNumOutputs(2);
    canProcessReplacing();
    // Makes the host save and restore state through getChunk and setChunk instead of parameter by
    // parameter.
    programsAreChunks();
    isSynth();
    setUniqueID(kUniqueId);
    pluginModel.setListener(this);
    // Comes last, so the factory receives an object whose model already exists. A null result
    // leaves the instance without an editor.
    if (makeEditor)
        setEditor(makeEditor(this));
}

CTavornVst::~CTavornVst() {
    // The editor goes first: closing it stops its window thread while the plug-in it calls is
    // still whole (a host may close the plug-in with the editor open).
    setEditor(nullptr);
}

void CTavornVst::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    // The last argument picks overwriting (true) or adding to what the buffers hold (false, in
    // process).
    pluginModel.engine().render(outputs[0], outputs[1], sampleFrames, true);
}

void CTavornVst::process(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    pluginModel.engine().render(outputs[0], outputs[1], sampleFrames, false);
}

VstInt32 CTavornVst::processEvents(VstEvents* events) {
    if (!events)
        return 1;
    CEngine& engine = pluginModel.engine();
    // The host's list holds numEvents pointers, past the two that the structure declares.
    VstEvent* const* list = events->events;
    for (VstInt32 n = 0; n < events->numEvents; ++n) {
        const VstEvent* event = list[n];
        // The type has to be checked before the cast below, since only MIDI events have the
        // VstMidiEvent layout.
        if (!event || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        // midiData holds plain chars, which may be signed: a status of 0x90 could read as -112,
        // and the cast makes it 144.
        const auto byte = [midi](int k) { return static_cast<unsigned char>(midi->midiData[k]); };
        // A full queue drops the newest events and keeps the waiting ones.
        engine.queueMidi(byte(0), byte(1) & 0x7F, byte(2) & 0x7F, midi->deltaFrames);
    }
    return 1;
}

void CTavornVst::resume() {
    wantEvents(1);
    pluginModel.engine().resume();
}

void CTavornVst::setSampleRate(float newRate) {
    pluginModel.engine().setSampleRate(newRate);
}

void CTavornVst::setParameter(VstInt32 index, float value) {
    pluginModel.setParameter(index, value);
}

float CTavornVst::getParameter(VstInt32 index) {
    return pluginModel.getParameter(index);
}

void CTavornVst::getParameterName(VstInt32 index, char* text) {
    pluginModel.getParameterName(index, text);
}

void CTavornVst::getParameterLabel(VstInt32 index, char* label) {
    pluginModel.getParameterLabel(index, label);
}

void CTavornVst::getParameterDisplay(VstInt32 index, char* text) {
    pluginModel.getParameterDisplay(index, text);
}

void CTavornVst::setProgram(VstInt32 program) {
    pluginModel.setProgram(program);
}

VstInt32 CTavornVst::getProgram() {
    return pluginModel.getProgram();
}

void CTavornVst::setProgramName(char* name) {
    pluginModel.setProgramName(name);
}

void CTavornVst::getProgramName(char* name) {
    pluginModel.getProgramName(name);
}

bool CTavornVst::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    return pluginModel.getProgramNameIndexed(index, text);
}

VstInt32 CTavornVst::getChunk(void** data, bool isPreset) {
    return pluginModel.getChunk(data, isPreset);
}

VstInt32 CTavornVst::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
    return pluginModel.setChunk(data, byteSize, isPreset);
}

bool CTavornVst::getEffectName(char* name) {
    copyTerminatedText(name, CPluginModel::kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool CTavornVst::getVendorString(char* text) {
    copyTerminatedText(text, CPluginModel::kVendorName, kVstMaxVendorStrLen);
    return true;
}

bool CTavornVst::getProductString(char* text) {
    copyTerminatedText(text, CPluginModel::kProductName, kVstMaxProductStrLen);
    return true;
}

VstInt32 CTavornVst::getVendorVersion() {
    return CPluginModel::kVendorVersion;
}

VstInt32 CTavornVst::canDo(char* text) {
    for (const char* feature : kSupportedFeatures)
        if (std::strcmp(text, feature) == 0)
            return 1;
    // A firm no, where the base class would answer 0 for "don't know".
    return -1;
}

// All sixteen channels are played alike, so one channel is announced.
VstInt32 CTavornVst::getNumMidiInputChannels() {
    return 1;
}

void CTavornVst::parameterChanged(int32_t index, float value) {
    if (editor != nullptr && editor->isOpen())
        editor->setParameter(index, value);
}

void CTavornVst::parameterAutomated(int32_t index, float value) {
    // Calls the host directly, because setParameterAutomated would run setParameter again.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void CTavornVst::programLoaded() {
    if (editor != nullptr && editor->isOpen())
        for (VstInt32 index = 0; index < kNumParams; ++index)
            editor->setParameter(index, pluginModel.getParameter(index));
}
