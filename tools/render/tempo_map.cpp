/*
 * Turns a song's tempo and meter changes into two lists and answers position queries from them.
 * Each segment ties a tick to its seconds and quarters, so a lookup finds the last entry at or
 * before the point asked for and continues in a straight line from there. The segments must be
 * complete before the meters are built, because quartersAtTick reads them. Both lists open with an
 * entry at zero, which lookups fall back on.
 */
#include "tools/render/tempo_map.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMicrosPerSecond = 1000000.0;

} // namespace

CTempoMap::CTempoMap(const CMidiSong& song) {
    auto makeSegment = [&](uint64_t tick, double seconds, double quarters, uint32_t micros) {
        double quartersPerSecond = kMicrosPerSecond / micros;
        // At 480 ticks per quarter and 500000 microseconds, a tick lasts about 0.00104 s. Without
        // ticksPerQuarter the tick length is fixed, and a tempo change affects only the quarters.
        double secondsPerTick = song.ticksPerQuarter > 0
                                    ? micros / (kMicrosPerSecond * song.ticksPerQuarter)
                                    : 1.0 / song.ticksPerSecond;
        return CSegment{tick, seconds, quarters, secondsPerTick, quartersPerSecond};
    };
    segments.push_back(makeSegment(0, 0.0, 0.0, kDefaultMicrosPerQuarter));
    for (const CTempoChange& change : song.tempos) {
        const CSegment& last = segments.back();
        // Tempo changes must come in ascending tick order: the unsigned difference would wrap on a
        // step back.
        double seconds = last.seconds + (double)(change.tick - last.tick) * last.secondsPerTick;
        double quarters = last.quarters + (seconds - last.seconds) * last.quartersPerSecond;
        // The size test keeps the opening default segment, which the searches from begin() + 1
        // rely on.
        if (change.tick == last.tick && segments.size() > 1)
            segments.pop_back(); // the later of two changes at one tick holds
        segments.push_back(makeSegment(change.tick, seconds, quarters, change.microsPerQuarter));
    }

    meters.push_back({0.0, 0.0, 4, 4});
    for (const CTimeSignature& signature : song.signatures) {
        const CMeter& last = meters.back();
        double quarters = quartersAtTick(signature.tick);
        double barLength = last.numerator * 4.0 / last.denominator;
        // The 1e-9 keeps a quotient just under a whole number from losing a bar. In 4/4, a change
        // at quarter 10 gives 2 bars and a barStart of 8, which then moves to 10.
        double bars = std::floor((quarters - last.barStart) / barLength + 1e-9);
        double barStart = last.barStart + bars * barLength;
        // A change off the bar line starts a new bar where it stands.
        if (quarters - barStart > 1e-9)
            barStart = quarters;
        meters.push_back({quarters, barStart, signature.numerator, signature.denominator});
    }
}

const CTempoMap::CSegment& CTempoMap::segmentAtTick(uint64_t tick) const {
    auto after = std::upper_bound(segments.begin() + 1, segments.end(), tick,
                                  [](uint64_t t, const CSegment& s) { return t < s.tick; });
    return *(after - 1);
}

double CTempoMap::quartersAtTick(uint64_t tick) const {
    const CSegment& segment = segmentAtTick(tick);
    double seconds = (double)(tick - segment.tick) * segment.secondsPerTick;
    return segment.quarters + seconds * segment.quartersPerSecond;
}

double CTempoMap::secondsAt(uint64_t tick) const {
    const CSegment& segment = segmentAtTick(tick);
    return segment.seconds + (double)(tick - segment.tick) * segment.secondsPerTick;
}

int64_t CTempoMap::frameAt(uint64_t tick, double sampleRate) const {
    return (int64_t)std::floor(secondsAt(tick) * sampleRate + 0.5);
}

CMusicalPosition CTempoMap::positionAt(double seconds) const {
    auto after = std::upper_bound(segments.begin() + 1, segments.end(), seconds,
                                  [](double t, const CSegment& s) { return t < s.seconds; });
    const CSegment& segment = *(after - 1);
    double quarters = segment.quarters + (seconds - segment.seconds) * segment.quartersPerSecond;

    auto meterAfter = std::upper_bound(meters.begin() + 1, meters.end(), quarters,
                                       [](double q, const CMeter& m) { return q < m.quarters; });
    const CMeter& meter = *(meterAfter - 1);
    double barLength = meter.numerator * 4.0 / meter.denominator;
    // In 3/4 from a barStart of 8, quarter 15.5 lies 2.5 bars in, so its bar starts at 14.
    double barStart =
        meter.barStart + std::floor((quarters - meter.barStart) / barLength + 1e-9) * barLength;
    return {quarters, segment.quartersPerSecond * 60.0, barStart, meter.numerator,
            meter.denominator};
}
