// The calls a host makes into a plug-in binary. On 32-bit x86 Windows they enter the plug-in
// with the stack 4 bytes past a 16-byte boundary: the calling convention there promises only
// 4-byte alignment, and hosts built with other compilers keep no more, so a binary that relies
// on more alignment than it makes for itself fails every check run through these calls.
// Elsewhere they are plain calls.
#pragma once

#include "tools/host_common/plugin_library.h"
#include "vst/aeffect.h"

namespace plugin_calls {

AEffect* entry(VstPluginMainProc main, audioMasterCallback host);
VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                   float opt);
// process or processReplacing, as proc says.
void process(AEffectProcessProc proc, AEffect* e, float** inputs, float** outputs, VstInt32 frames);
void setParameter(AEffect* e, VstInt32 index, float value);
float getParameter(AEffect* e, VstInt32 index);

} // namespace plugin_calls
