// Our own VST 2.4 plug-in base: AudioEffect turns the host's opcodes into virtual calls,
// AudioEffectX adds the 2.x operations. Plain C++, no OS call. A plug-in derives from
// AudioEffectX and overrides what it answers; everything else keeps the defaults here.
#pragma once

#include "vst/aeffect.h"

class AudioEffect;

// The editor side the dispatcher talks to (user-interface thread only).
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;

    // All of these run on the host's user-interface thread.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    virtual bool open(void* parentWindow) {
        systemWindow = parentWindow;
        return true;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstInt32 /*character*/, VstInt32 /*virtualKey*/,
                           VstInt32 /*modifiers*/) {
        return false;
    }
    virtual bool onKeyUp(VstInt32 /*character*/, VstInt32 /*virtualKey*/, VstInt32 /*modifiers*/) {
        return false;
    }
    virtual bool setKnobMode(VstInt32 /*mode*/) { return false; }
    // Told of every parameter change by the plug-in, from any thread.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    virtual bool isOpen() const { return systemWindow != nullptr; }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    // The record points back at this object, so an instance is never copied.
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }
    static AudioEffect* fromAeffect(AEffect* effect) {
        return effect ? static_cast<AudioEffect*>(effect->object) : nullptr;
    }

    // Opcode entry, on whatever thread the host sends the opcode from. Turns each opcode into
    // the operation below with every index and value as the host gave it (converted to the
    // operation's types, saturating); only a missing buffer is answered here, with 0, since no
    // operation could write into it. What an index or value means is the plug-in's to say.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    // --- Called by the host (thread named per operation) ---
    virtual void open() {}    // UI thread
    virtual void close() {}   // UI thread
    virtual void suspend() {} // UI thread, processing off
    virtual void resume() {}  // UI thread, processing off
    // UI thread, processing off; the rate as the host sends it, whatever its value. The plug-in
    // keeps the rate it works at.
    virtual void setSampleRate(float /*sampleRate*/) {}
    virtual void setBlockSize(VstInt32 blockSize); // UI thread, processing off
    // Audio thread: overwrite (processReplacing) or add into (process) the outputs.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void process(float** /*inputs*/, float** /*outputs*/, VstInt32 /*sampleFrames*/) {}
    // Audio thread; not announced (no effFlagsCanDoubleReplacing), so it does nothing.
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/,
                                        VstInt32 /*sampleFrames*/) {}
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {} // any thread
    virtual float getParameter(VstInt32 /*index*/) { return 0; }      // any thread
    // UI thread; program is any number the host sends (saturated to VstInt32): the plug-in,
    // which keeps its current program, decides what it means.
    virtual void setProgram(VstInt32 /*program*/) {}
    virtual VstInt32 getProgram() { return 0; } // UI thread
    // UI thread; the texts are never null when they come through the dispatcher, and the
    // parameter index is any index the host asks for.
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(VstInt32 /*index*/, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 /*index*/, char* text) { *text = 0; }
    // UI thread: the plug-in's state as one program (isPreset) or the bank; returns the size.
    virtual VstInt32 getChunk(void** data, bool /*isPreset*/) {
        *data = nullptr;
        return 0;
    }
    // UI thread: restores a chunk of byteSize bytes; returns what the plug-in accepted.
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/) {
        return 0;
    }

    // --- Called by the plug-in towards the host (from the thread that made the change) ---
    // Runs setParameter, then reports the change with audioMasterAutomate.
    virtual void setParameterAutomated(VstInt32 index, float value);
    // Bracket a user's gesture on one parameter (audioMasterBeginEdit / audioMasterEndEdit).
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
    // The host's VST version (audioMasterVersion); 0 when there is no host or it is too old.
    VstInt32 getMasterVersion();
    audioMasterCallback getAudioMaster() const { return audioMaster; }

    VstInt32 getBlockSize() const { return blockSize; }

    // --- Set-up of the record, called by the plug-in's constructor ---
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 n) { cEffect.numInputs = n; }
    void setNumOutputs(VstInt32 n) { cEffect.numOutputs = n; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    // Takes ownership of the editor (deleting a previous one); sets or clears effFlagsHasEditor.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

protected:
    void setFlag(VstInt32 flag, bool state) {
        cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
    }
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    VstInt32 blockSize = 1024;
    AEffect cEffect;
};

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // --- 2.x operations called by the host ---
    // Audio thread, just before the block the events belong to. events is the host's pointer as
    // it came, so it may be null.
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
    // The rest run on the UI thread (or a host's scanning thread). Text buffers are never null;
    // index is any program number the host asks for.
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) {
        return false;
    }
    virtual VstInt32 getNumCategories() { return 1; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    // 1 yes, -1 no, 0 don't know.
    virtual VstInt32 canDo(char* /*text*/) { return 0; }
    // kPlugCategSynth when effFlagsIsSynth is set.
    virtual VstInt32 getPlugCategory();
    virtual VstInt32 getVstVersion() { return 2400; }
    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
    // 1 when effFlagsIsSynth is set.
    virtual VstInt32 getNumMidiInputChannels();
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }
    virtual VstInt32 getTailSize() { return 0; }

    // --- Set-up and host requests ---
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
    // Asks the host for MIDI input (audioMasterWantMidi), usually from resume.
    void wantEvents(VstInt32 filter = 1);
};
