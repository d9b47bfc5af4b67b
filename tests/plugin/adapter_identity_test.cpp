// The record a host reads is the same whether the instrument was created with a host callback
// or without one (as tests and tools create it).
#include <gtest/gtest.h>

#include "vst/tavorn_vst.h"

namespace {

VstIntPtr VSTCALLBACK answeringHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(AdapterIdentity, RecordIsTheSameWithAndWithoutAHostCallback) {
    CTavornVst hosted(&answeringHost);
    CTavornVst alone(nullptr);
    const AEffect& a = *hosted.getAeffect();
    const AEffect& b = *alone.getAeffect();
    EXPECT_EQ(a.magic, kEffectMagic);
    EXPECT_EQ(a.uniqueID, b.uniqueID);
    EXPECT_EQ(a.uniqueID, vstFourCharCode('Q', 'x', 'M', 'b'));
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_TRUE(b.flags & effFlagsIsSynth);
    EXPECT_TRUE(b.flags & effFlagsProgramChunks);
    EXPECT_TRUE(b.flags & effFlagsCanReplacing);
    EXPECT_EQ(a.numInputs, 0);
    EXPECT_EQ(b.numInputs, 0);
    EXPECT_EQ(a.numOutputs, 2);
    EXPECT_EQ(b.numOutputs, 2);
    EXPECT_EQ(a.numPrograms, b.numPrograms);
    EXPECT_EQ(a.numParams, b.numParams);
    EXPECT_EQ(a.version, b.version);
}

} // namespace
