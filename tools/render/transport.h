// The transport record a VST 2.4 host hands out for audioMasterGetTime, kept up to date at the
// start of every block while the song plays.
#pragma once

#include "tools/render/tempo_map.h"
#include "vst/aeffect.h"

struct VstTimeInfo {
    double samplePos; // frames since the start of the song
    double sampleRate;
    double nanoSeconds; // system time
    double ppqPos;      // quarter notes since the start
    double tempo;       // beats per minute
    double barStartPos; // quarter notes at the last bar line
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo layout");

enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1 << 0,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
};

class CTransport {
public:
    CTransport(const CTempoMap& tempoMap, double sampleRate);

    // Sets the record for a block starting at frame.
    void moveTo(int64_t frame);
    VstTimeInfo* info() { return &timeInfo; }

private:
    const CTempoMap& tempoMap;
    VstTimeInfo timeInfo{};
    bool started = false;
};
