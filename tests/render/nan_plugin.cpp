// A minimal VST 2.4 instrument for the renderer's tests: it plays a quiet constant and, from
// half a second on, NaN, as a faulty plug-in might.
#include <cmath>
#include <cstring>

#include "vst/aeffect.h"

namespace {

// Half a second at 44100 Hz; the renderer's test expects this very frame number in the error
// message.
constexpr long kFaultFrame = 22050;
// Counts across calls, so the fault falls on the same frame whatever the block size. Nothing
// resets it: a second use in the same process carries on from where the first stopped.
long framesDone = 0;

VstIntPtr VSTCALLBACK dispatch(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
    case effGetPlugCategory:
        return kPlugCategSynth;
    case effGetEffectName:
        std::strcpy(static_cast<char*>(ptr), "NaN Test");
        return 1;
    default:
        return 0;
    }
}

void VSTCALLBACK processReplacing(AEffect*, float**, float** outputs, VstInt32 frames) {
    for (VstInt32 i = 0; i < frames; ++i, ++framesDone) {
        // Strictly less than: frames 0 to 22049 are 0.25 and frame 22050 is the first NaN.
        float value = framesDone < kFaultFrame ? 0.25f : std::nanf("");
        outputs[0][i] = value;
        outputs[1][i] = value;
    }
}

void VSTCALLBACK setParameter(AEffect*, VstInt32, float) {}
float VSTCALLBACK getParameter(AEffect*, VstInt32) {
    return 0.0f;
}

AEffect effect;

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    // The one static instance is cleared and filled again on each call, so every caller gets the
    // same pointer.
    effect = AEffect{};
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatch;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numPrograms = 1;
    effect.numOutputs = 2;
    effect.flags = effFlagsIsSynth | effFlagsCanReplacing;
    effect.uniqueID = vstFourCharCode('N', 'a', 'N', 't');
    effect.processReplacing = processReplacing;
    return &effect;
}
