/*
 * Converts a block's first frame to seconds, asks the tempo map for the musical position there and
 * rewrites one time record in place. The map is held by reference and must outlive the transport.
 */
#include "tools/render/transport.h"

CTransport::CTransport(const CTempoMap& map, double sampleRate) : tempoMap(map) {
    timeInfo.sampleRate = sampleRate;
    moveTo(0);
}

void CTransport::moveTo(int64_t frame) {
    CMusicalPosition position = tempoMap.positionAt((double)frame / timeInfo.sampleRate);
    timeInfo.samplePos = (double)frame;
    timeInfo.ppqPos = position.quarters;
    timeInfo.tempo = position.tempo;
    timeInfo.barStartPos = position.barStart;
    timeInfo.timeSigNumerator = position.numerator;
    timeInfo.timeSigDenominator = position.denominator;
    // The first block is a change of transport state (from stopped to playing).
    timeInfo.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                     kVstTimeSigValid | (started ? 0 : kVstTransportChanged);
    // Still false after the constructor's moveTo(0), so a first block at frame 0 reports the
    // change.
    started = frame > 0;
}
