// The VST 2.4 adapter: the AudioEffectX subclass that answers the host's operations from the
// plug-in model, turns VST events into the engine's MIDI queue, and reports the model's news
// to the host (automation) and to the editor.
#pragma once

#include "plugin/plugin_listener.h"
#include "plugin/plugin_model.h"
#include "vst/audio_effect.h"

class CTavornVst : public AudioEffectX, private IPluginListener {
public:
    using EditorFactory = AEffEditor* (*)(AudioEffect* effect);

    // audioMaster may be null (tests, tools). The factory, when given, creates the editor.
    explicit CTavornVst(audioMasterCallback audioMaster, EditorFactory makeEditor = nullptr);
    ~CTavornVst() override;

    CPluginModel& model() { return pluginModel; }

    // --- Audio thread ---
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    VstInt32 processEvents(VstEvents* events) override;

    // --- Processing switched off (user-interface thread) ---
    void resume() override;
    void setSampleRate(float newRate) override;

    // --- Parameters (any thread) ---
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    // --- Texts, programs and chunks (user-interface thread) ---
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

    // --- Identity and capabilities (user-interface thread) ---
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstInt32 getNumMidiInputChannels() override;

private:
    void parameterChanged(int32_t index, float value) override;
    void parameterAutomated(int32_t index, float value) override;
    void programLoaded() override;

    CPluginModel pluginModel;
};
