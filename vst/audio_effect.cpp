/*
 * Connects the C callbacks of a VST host to a C++ plug-in object. The constructor fills the
 * AEffect record with the free functions below; each of them sets the floating-point mode, finds
 * the object behind the record and forwards the call. Opcodes reach AudioEffectX::dispatcher first
 * for an extended plug-in, which hands those it doesn't know to AudioEffect::dispatcher, where an
 * unknown one answers 0. Calls to the host go the other way, through callHost. The object lives
 * until effClose, which deletes it along with its record and editor.
 */
#include "vst/audio_effect.h"

#include <cstring>

#include "engine/float_mode_guard.h"
#include "gui/aligns_stack.h"

namespace {

// A null result means there is no plug-in to call: the callbacks then do nothing or answer 0.
AudioEffect* effectOf(AEffect* e) {
    return AudioEffect::fromAeffect(e);
}

// Every call from the host runs in the plug-in's own floating-point mode, whatever mode the
// host's thread is in: rendering with denormals flushed, everything else with them kept, so a
// value the host sets is stored the same by every host.
using RenderMode = CFloatModeGuard;
// Like RenderMode, it is meant to be a named local at the top of a callback, so that it lasts for
// the whole call; an unnamed temporary would end with its own statement.
struct ControlMode : CFloatModeGuard {
    ControlMode() : CFloatModeGuard(Denormals::kKept) {}
};

// The host calls through a C interface: no exception may cross it, so one that escapes an
// operation (an allocation failing while an editor opens, say) becomes the answer 0.
TAVORN_ALIGNS_STACK VstIntPtr VSTCALLBACK dispatchEffect(AEffect* e, VstInt32 opcode,
                                                         VstInt32 index, VstIntPtr value, void* ptr,
                                                         float opt) {
    AudioEffect* effect = effectOf(e);
    if (!effect)
        return 0;
    // Stands outside the try block so that the mode still holds while an exception unwinds out of
    // the operation.
    ControlMode floatMode;
    try {
        // The dispatcher runs close() while the object is still whole, and only then is it
        // deleted. The record e is a member of that object, so neither may be touched afterwards;
        // the answer is a constant 1 in place of the dispatcher's 0.
        if (opcode == effClose) {
            effect->dispatcher(opcode, index, value, ptr, opt);
            delete effect;
            return 1;
        }
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

// The key modifiers that effEditKeyDown and effEditKeyUp carry in opt. A float outside the
// int range (or not a number) converts to no modifiers instead of undefined behaviour.
VstInt32 keyModifiers(float opt) {
    // The upper bound is 2^31 because INT32_MAX has no exact float: it would round up to 2^31 and
    // let that value through a <= test. The largest float that passes is 2147483520. NaN fails
    // both comparisons, so it gives 0, as does -1.
    return opt >= 0.0f && opt < 2147483648.0f ? (VstInt32)opt : 0;
}

// A host's VstIntPtr as a VstInt32, saturated: a value beyond the range stays beyond any range
// the plug-in accepts instead of wrapping into it.
VstInt32 saturatedInt32(VstIntPtr value) {
    // With a 64-bit VstIntPtr, 4294967297 would wrap to 1, a plausible program number; here it
    // becomes INT32_MAX. With a 32-bit one neither test can be true and the value passes
    // unchanged.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<VstInt32>(value);
}

TAVORN_ALIGNS_STACK void VSTCALLBACK processEffect(AEffect* e, float** inputs, float** outputs,
                                                   VstInt32 frames) {
    RenderMode floatMode;
    if (AudioEffect* effect = effectOf(e))
        effect->process(inputs, outputs, frames);
}

TAVORN_ALIGNS_STACK void VSTCALLBACK processReplacingEffect(AEffect* e, float** inputs,
                                                            float** outputs, VstInt32 frames) {
    RenderMode floatMode;
    if (AudioEffect* effect = effectOf(e))
        effect->processReplacing(inputs, outputs, frames);
}

TAVORN_ALIGNS_STACK void VSTCALLBACK processDoubleEffect(AEffect* e, double** inputs,
                                                         double** outputs, VstInt32 frames) {
    RenderMode floatMode;
    if (AudioEffect* effect = effectOf(e))
        effect->processDoubleReplacing(inputs, outputs, frames);
}

TAVORN_ALIGNS_STACK void VSTCALLBACK setParameterEffect(AEffect* e, VstInt32 index, float value) {
    ControlMode floatMode;
    if (AudioEffect* effect = effectOf(e))
        effect->setParameter(index, value);
}

// A signalling NaN read back from a loaded record is returned quiet: on 32-bit x86 the value
// travels on the x87 stack, and loading a signalling NaN there traps in a host that unmasks
// invalid operations.
float quietNaN(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // An exponent of all ones with a nonzero mantissa is a NaN; infinity has a zero mantissa and
    // is left alone. Setting the top mantissa bit makes it quiet and keeps sign and payload:
    // 0x7F800001 becomes 0x7FC00001.
    if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0)
        bits |= 0x00400000u;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

TAVORN_ALIGNS_STACK float VSTCALLBACK getParameterEffect(AEffect* e, VstInt32 index) {
    ControlMode floatMode;
    AudioEffect* effect = effectOf(e);
    return quietNaN(effect ? effect->getParameter(index) : 0.0f);
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster) {
    // Has to come before the assignments. It leaves flags, initialDelay, user and the reserved
    // bytes at 0, so a capability is announced only once its flag is set.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processEffect;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // The record points back at this very object, so an AudioEffect can't be copied or moved to
    // another address without setting it again.
    cEffect.object = this;
    // Hosts tell plug-ins apart by this number, so a concrete plug-in needs one of its own in
    // place of this shared 0x4E6F4566.
    cEffect.uniqueID = vstFourCharCode('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEffect;
    cEffect.processDoubleReplacing = processDoubleEffect;
}

AudioEffect::~AudioEffect() {
    // The effect owns its editor. This runs after the destructors of derived classes, so an
    // editor's destructor may not use their members.
    delete editor;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
    // Without a host callback the answer is 0, so getMasterVersion() gives 0 and beginEdit() and
    // endEdit() give false.
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion() {
    VstInt32 version = (VstInt32)callHost(audioMasterVersion);
    return version;
}

void AudioEffect::setBlockSize(VstInt32 newSize) {
    blockSize = newSize;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    // The plug-in stores the value before the host hears of it, so a host that reads the parameter
    // back from within the callback finds the new one.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

bool AudioEffect::beginEdit(VstInt32 index) {
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffect::endEdit(VstInt32 index) {
    return callHost(audioMasterEndEdit, index) != 0;
}

// Takes ownership of newEditor. Passing the current editor again must not delete it, or the
// pointer kept would dangle; passing nullptr removes the editor and has the flag follow.
void AudioEffect::setEditor(AEffEditor* newEditor) {
    if (editor != newEditor)
        delete editor;
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

// The answer 0 also stands for an opcode not handled here, so a host can't tell the two apart.
// Opcodes that need ptr test it first, and those for the editor do nothing without one.
VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        setProgram(saturatedInt32(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        if (ptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize((VstInt32)value);
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (!ptr)
            return 0;
        if (editor)
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        *static_cast<ERect**>(ptr) = nullptr;
        return 0;
    case effEditOpen:
        return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effGetChunk:
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        // Saturating matters for a size: 4294967304 cut to 32 bits would pass for a chunk of 8
        // bytes.
        return ptr ? setChunk(ptr, saturatedInt32(value), index != 0) : 0;
    default:
        return 0;
    }
}

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

VstInt32 AudioEffectX::getPlugCategory() {
    // Read from the flags at each call, as in getNumMidiInputChannels(), so effFlagsIsSynth has to
    // be set before the host asks.
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

VstInt32 AudioEffectX::getNumMidiInputChannels() {
    return (cEffect.flags & effFlagsIsSynth) ? 1 : 0;
}

void AudioEffectX::wantEvents(VstInt32 filter) {
    callHost(audioMasterWantMidi, 0, filter);
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
    switch (opcode) {
    case effProcessEvents:
        return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effGetNumProgramCategories:
        return getNumCategories();
    case effGetProgramNameIndexed:
        if (!ptr)
            return 0;
        // value becomes the first argument and index the second, the reverse of their order in the
        // opcode call. A value of -1 is in range and arrives as -1.
        return getProgramNameIndexed(saturatedInt32(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effGetEffectName:
        // The && keeps a null ptr from reaching the getter, which would write its text there.
        return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
        return getTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
        return editor && editor->onKeyDown(index, (VstInt32)value, keyModifiers(opt)) ? 1 : 0;
    case effEditKeyUp:
        return editor && editor->onKeyUp(index, (VstInt32)value, keyModifiers(opt)) ? 1 : 0;
    case effSetEditKnobMode:
        return editor && editor->setKnobMode((VstInt32)value) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        // The basic opcodes arrive here too. Without this call effOpen, effClose and the editor's
        // opcodes would never reach the base class.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
