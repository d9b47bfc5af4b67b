// The voice's notes, the settings it takes, and its one render pipeline: ramps, glide,
// modulation, arpeggio, oscillators, mixer, filter and the output stage, run by run.
#include "engine/voice.h"

#include "engine/filterless_output.h"
#include "engine/modulation_matrix.h"
#include "units/oscillator.h"
#include "units/steady_noise.h"
#include "units/steady_wave.h"
#include "units/synth_tables.h"
#include "units/vector_lanes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace {

constexpr int32_t kMaxPulseWidth = 65535;
constexpr float kCtrl1Scale = 0.015625f;   // 1/64: controller 1 maps to -1 .. 63/64
constexpr int kResumeSettleSamples = 1000; // silent samples that settle the selected filter

int64_t clampInt(int64_t x, int64_t lo, int64_t hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// An oscillator's pitch in cents before modulation: its coarse and fine settings over offset
// (the voice's tuning, glide's pitch).
inline int64_t oscillatorTuning(const OscillatorSettings& osc, int64_t offset) {
    return int64_t{osc.coarse} * 100 + osc.fine + offset;
}

// Oscillator j's contribution to the mix: ring-modulated by the next one's raw output when its
// switch is on, scaled by its volume, bounded.
inline float mixerInput(bool ring, float out, float nextOut, float oscVolume) {
    float x = out;
    if (ring)
        x = x * nextOut;
    x = x * oscVolume;
    return clampToRange(x, -kMixClamp, kMixClamp);
}

using RunSamples = float[CVoice::kLongestRun];
using LongRunSamples = float[CVoice::kLongestSteadyRun];

// out[k] = clampInt(base + add[k] + values[k], 0, max) over a run, four samples at a time as
// 64-bit sums whose clamp looks at their high and low halves.
void clampSums(int64_t base, const int32_t* add, const int32_t* values, int32_t max, int32_t* out,
               int n) {
    const __m128i bases = _mm_set1_epi64x(base);
    const __m128i zero = _mm_setzero_si128();
    const __m128i signBit = _mm_set1_epi32(INT32_MIN);
    const __m128i maxes = _mm_set1_epi32(max);
    const __m128i biasedMax = _mm_xor_si128(maxes, signBit);
    // Four int32 values widened and added to the two 64-bit sums.
    auto widenedAdd = [](const int32_t* four, __m128i& sum01, __m128i& sum23) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four));
        const __m128i sign = _mm_srai_epi32(v, 31);
        sum01 = _mm_add_epi64(sum01, _mm_unpacklo_epi32(v, sign));
        sum23 = _mm_add_epi64(sum23, _mm_unpackhi_epi32(v, sign));
    };
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i sum01 = bases;
        __m128i sum23 = bases;
        widenedAdd(add + k, sum01, sum23);
        widenedAdd(values + k, sum01, sum23);
        const __m128 halves01 = _mm_castsi128_ps(sum01);
        const __m128 halves23 = _mm_castsi128_ps(sum23);
        const __m128i low =
            _mm_castps_si128(_mm_shuffle_ps(halves01, halves23, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i high =
            _mm_castps_si128(_mm_shuffle_ps(halves01, halves23, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i negative = _mm_cmplt_epi32(high, zero);
        const __m128i above = _mm_or_si128(_mm_cmpgt_epi32(high, zero),
                                           _mm_cmpgt_epi32(_mm_xor_si128(low, signBit), biasedMax));
        const __m128i bounded =
            _mm_or_si128(_mm_andnot_si128(above, low), _mm_and_si128(above, maxes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_andnot_si128(negative, bounded));
    }
    for (; k < n; ++k)
        out[k] = static_cast<int32_t>(clampInt(base + add[k] + values[k], 0, max));
}

// out[k] = clampInt(base + add[k] + values[k], 0, max) as clampSums, for values of at most 2^30
// in magnitude (pitch steps that fit the run's arrays), add null for adding nothing. Where the
// base and add are below 2^29 in magnitude, every sum fits in 32 bits and is clamped as such,
// four at a time; otherwise as 64-bit sums. add, where given, moves monotonically (a glide),
// so its first and last values bound it.
void clampPitchSums(int64_t base, const int32_t* add, const int32_t* values, int32_t max,
                    int32_t* out, int n) {
    constexpr int64_t kBound = int64_t{1} << 29;
    auto within = [](int64_t x) { return x > -kBound && x < kBound; };
    if (!within(base) || (add != nullptr && (!within(add[0]) || !within(add[n - 1])))) {
        int32_t zeros[CVoice::kLongestRun] = {};
        clampSums(base, add != nullptr ? add : zeros, values, max, out, n);
        return;
    }
    const __m128i bases = _mm_set1_epi32(static_cast<int32_t>(base));
    const __m128i maxes = _mm_set1_epi32(max);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i x =
            _mm_add_epi32(bases, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k)));
        if (add != nullptr)
            x = _mm_add_epi32(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + k)));
        x = _mm_andnot_si128(_mm_cmplt_epi32(x, _mm_setzero_si128()), x);
        const __m128i above = _mm_cmpgt_epi32(x, maxes);
        x = _mm_or_si128(_mm_andnot_si128(above, x), _mm_and_si128(above, maxes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), x);
    }
    for (; k < n; ++k) {
        const int32_t x = static_cast<int32_t>(base) + (add != nullptr ? add[k] : 0) + values[k];
        out[k] = x < 0 ? 0 : (x > max ? max : x);
    }
}

// The last line of defence: a sample that is not finite (a fault upstream) goes out as 0, so the
// host never receives NaN or infinity. The test looks at the exponent bits only, which raises no
// floating-point flag and leaves every finite sample as it is; in lanes it is the lanes'.
inline float finiteOrZero(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & kLaneExponentBits) == kLaneExponentBits ? 0.0f : x;
}

// One sample of the output stage: the voice split by the linear panning law, never a
// non-finite sample.
inline void writeSample(float voice, float leftShare, float rightShare, float& left, float& right,
                        bool replacing) {
    const float outLeft = leftShare * voice;
    const float outRight = rightShare * voice;
    if (replacing) {
        left = finiteOrZero(outLeft);
        right = finiteOrZero(outRight);
    } else {
        left = finiteOrZero(left + outLeft);
        right = finiteOrZero(right + outRight);
    }
}

// Update i's coefficients for the filter, taken out of line on a copy, so that the loop's own
// filter never has its address taken and keeps its state in registers.
template <typename Filter>
[[gnu::noinline]] Filter updatedFilter(Filter filter, const CVoice::FilterUpdates& updates, int i) {
    CFilterBank::setUnitCutoff(filter, updates.cutoff[i], updates.resonance[i],
                               updates.parameter[i]);
    return filter;
}

// Every sample's levels of a changing run, from the run's arrays.
struct MovingLevels {
    const float* oscVolume[CVoice::kNumOscillators];
    const float* volume;
    const float* panning; // right share
};

// What a steady run's one loop takes besides the oscillators' lanes and the filter.
struct SteadyFusedRun {
    const bool* ring;       // [3]: oscillator j ring-modulated by the next one
    const float* oscVolume; // [3]
    const float* envelope;  // the amp envelope of every sample, or its first where held
    const CVoice::FilterUpdates& updates;
    float volume;  // gain = envelope x volume
    float panning; // right share
    bool replacing;
    const int32_t* widths[3] = {}; // unless null, every sample's width of pulse j (its lanes')
    bool envelopeHeld = false; // every sample's envelope is envelope[0] (the lanes' group there)
    MovingLevels levels = {};  // where the loop takes them: every sample's levels, for the above
};

// The samples a held envelope's array holds (SteadyFusedRun::envelopeHeld and
// FilterlessRun::envelopeHeld): the widest lanes.
constexpr int kHeldEnvelopeLanes = 8;

// Room for a noise oscillator's run in the steady run's one loop: the run and what the widest
// lanes read past it (COscillatorLanes::start, COscillatorLanes::kNoiseRoomPast).
constexpr int kNoiseRoomPastRun = 2 * 8 + 1;
using NoiseRoom = float[CVoice::kLongestSteadyRun + kNoiseRoomPastRun];

// True when every one of n volumes is 0.
bool silentThroughout(const float* volume, int n) {
    int k = 0;
    for (; k + 4 <= n; k += 4)
        if (_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(volume + k), _mm_setzero_ps())) != 0)
            return false;
    for (; k < n; ++k)
        if (volume[k] != 0.0f)
            return false;
    return true;
}

// Whether the mixer takes oscillator j at volume 0 throughout, directly and through the ring of
// the one before it (silent(i): oscillator i's volume is 0 throughout). Such an oscillator adds
// exactly nothing to the mix: its samples are finite, so each contribution is a zero, and a sum
// that starts at +0 is never -0. Zeros in place of its samples add the same.
template <typename Silent> bool mixerTakesNothingOf(int j, const bool* ring, Silent silent) {
    const int before = (j + CVoice::kNumOscillators - 1) % CVoice::kNumOscillators;
    return silent(j) && (!ring[before] || silent(before));
}

} // namespace

#define TAVORN_LANES_FILE "engine/steady_fused_lanes.inc"
#include "units/lane_widths.inc"

namespace {

// The steady runs of the short chains take eight lanes where the CPU has AVX2, picked once as
// the binary loads, unless they are short (held stretches between restarts), where the wider
// groups' set-up and last samples cost more than they gain; the long chains' loop hides four
// lanes' work under their steps.
// So do, where the short chains' loop does not fit (32-bit x86), the runs of a pulse that reads
// every sample's width: there the long chains' loop spills in four lanes, and eight lanes take
// fewer registers per sample.
const bool steadyRunsInEightLanes = cpuRunsLanes(8);
constexpr int kShortestEightLaneRun = 64;
template <typename Filter, bool kTakesWidths>
constexpr bool kSteadyRunInEightLanes = CFilterBank::kShortChain<Filter> ||
                                        (kTakesWidths && !kShortChainLoopFits);

// The oscillators' steady lanes, the mixer, the filter and the output stage of n samples that
// are one steady stretch (COscillator::steadyStretch), in one loop, replacing the host's samples
// or added to them, and the oscillators moved on after them; false, with nothing rendered, where
// an oscillator's lanes cannot start. A noise oscillator j has one where noise is not null: its
// run goes to noise[j]. With kTakesWidths, a pulse takes every sample's width from widths[j]
// where that is not null; with kTakesLevels, every sample's levels come from levels instead of
// oscVolume, volume and panning.
template <bool kTakesWidths = false, bool kTakesLevels = false, typename Filter>
[[gnu::always_inline]] inline bool
renderSteadyFused(bool replacing, COscillator (&oscillators)[CVoice::kNumOscillators],
                  const bool (&ring)[3], const float (&oscVolume)[3], Filter& unit,
                  const float* envelope, const CVoice::FilterUpdates& updates, float volume,
                  float panning, float* left, float* right, int n, NoiseRoom* noise = nullptr,
                  const int32_t* const (&widths)[CVoice::kNumOscillators] = {},
                  bool envelopeHeld = false, const MovingLevels& levels = {}) {
    const SteadyFusedRun run = {
        ring,         oscVolume, envelope,  updates,
        volume,       panning,   replacing, {widths[0], widths[1], widths[2]},
        envelopeHeld, levels};
    bool rendered = false;
#ifdef TAVORN_EIGHT_LANES
    if constexpr (kSteadyRunInEightLanes<Filter, kTakesWidths>) {
        if (steadyRunsInEightLanes && n >= kShortestEightLaneRun)
            rendered = eight_lanes::renderSteadyFused<kTakesWidths, kTakesLevels>(
                oscillators, noise, run, unit, left, right, n);
        else
            rendered = four_lanes::renderSteadyFused<kTakesWidths, kTakesLevels>(
                oscillators, noise, run, unit, left, right, n);
    } else
#endif
    {
        rendered = four_lanes::renderSteadyFused<kTakesWidths, kTakesLevels>(
            oscillators, noise, run, unit, left, right, n);
    }
    if (!rendered)
        return false;
    COscillator::finishSteadyStretch(oscillators, CVoice::kNumOscillators, n);
    return true;
}

// renderSteadyFused where an oscillator plays noise, with room for the noise runs. A call of its
// own: that room on the stack of every steady run moved the loop's locals and slowed the loop by
// 1 to 2 %.
template <bool kTakesWidths = false, bool kTakesLevels = false, typename Filter>
[[gnu::noinline]] bool
renderSteadyFusedOverNoise(bool replacing, COscillator (&oscillators)[CVoice::kNumOscillators],
                           const bool (&ring)[3], const float (&oscVolume)[3], Filter& unit,
                           const float* envelope, const CVoice::FilterUpdates& updates,
                           float volume, float panning, float* left, float* right, int n,
                           const int32_t* const (&widths)[CVoice::kNumOscillators],
                           bool envelopeHeld, const MovingLevels& levels = {}) {
    NoiseRoom noise[CVoice::kNumOscillators];
    return renderSteadyFused<kTakesWidths, kTakesLevels>(
        replacing, oscillators, ring, oscVolume, unit, envelope, updates, volume, panning, left,
        right, n, noise, widths, envelopeHeld, levels);
}

// A steady run whose followers restart within it: renderSteadyFused over each stretch through a
// restart (the first of them first long, then COscillator::steadyStretch), each taking the run's
// updates that fall in it, with room for the runs of noise oscillators where there are any.
// Every stretch has lanes: its oscillators have closed forms.
template <typename Filter>
void renderSteadyFusedBetweenRestarts(bool replacing,
                                      COscillator (&oscillators)[CVoice::kNumOscillators],
                                      const bool (&ring)[3], const float (&oscVolume)[3],
                                      Filter& unit, const float* envelope, bool envelopeHeld,
                                      const CVoice::FilterUpdates& updates, float volume,
                                      float panning, float* left, float* right, int n, int first,
                                      bool noise) {
    for (int done = 0, stretch = first; done < n;) {
        const CVoice::FilterUpdates within = updates.within(done, done + stretch);
        const float* const from = envelopeHeld ? envelope : envelope + done;
        if (noise)
            renderSteadyFusedOverNoise(replacing, oscillators, ring, oscVolume, unit, from, within,
                                       volume, panning, left + done, right + done, stretch, {},
                                       envelopeHeld);
        else
            renderSteadyFused(replacing, oscillators, ring, oscVolume, unit, from, within, volume,
                              panning, left + done, right + done, stretch, nullptr, {},
                              envelopeHeld);
        done += stretch;
        stretch = COscillator::steadyStretch(oscillators, CVoice::kNumOscillators, n - done);
    }
}

// What a changing run hands its one loop: the oscillators' samples and every sample's levels.
struct ChangingRunSamples {
    const float* osc[CVoice::kNumOscillators];
    const float* oscVolume[CVoice::kNumOscillators];
    const float* envelope;
    const float* volume;  // gain = envelope x volume
    const float* panning; // right share

    // The oscillators' samples osc over a run's level arrays r and envelope from their sample at.
    template <typename Levels>
    static ChangingRunSamples over(const float* const (&osc)[CVoice::kNumOscillators],
                                   const Levels& r, const float* envelope, int at) {
        return {{osc[0], osc[1], osc[2]},
                {r.oscVolume[0] + at, r.oscVolume[1] + at, r.oscVolume[2] + at},
                envelope + at,
                r.volume + at,
                r.panning + at};
    }

    // The samples from sample k on.
    ChangingRunSamples from(int k) const {
        return {{osc[0] + k, osc[1] + k, osc[2] + k},
                {oscVolume[0] + k, oscVolume[1] + k, oscVolume[2] + k},
                envelope + k,
                volume + k,
                panning + k};
    }
};

// A changing run whose oscillators have rendered: the mixer, the filter and the output stage in
// one loop, four samples at a time, as renderFused, from every sample's levels.
template <bool kReplacing, typename Filter>
[[gnu::flatten]] void renderFusedFromArrays(const ChangingRunSamples& samples,
                                            const bool (&ringSwitches)[3], Filter& unit,
                                            float* left, float* right, int n) {
    constexpr int kOscs = CVoice::kNumOscillators;
    const ChangingRunSamples in = samples;
    const bool ring[3] = {ringSwitches[0], ringSwitches[1], ringSwitches[2]};
    Filter filter = unit;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 raw[kOscs] = {_mm_loadu_ps(in.osc[0] + k), _mm_loadu_ps(in.osc[1] + k),
                                   _mm_loadu_ps(in.osc[2] + k)};
        const __m128 oscVolume[kOscs] = {_mm_loadu_ps(in.oscVolume[0] + k),
                                         _mm_loadu_ps(in.oscVolume[1] + k),
                                         _mm_loadu_ps(in.oscVolume[2] + k)};
        const __m128 gain = _mm_mul_ps(_mm_loadu_ps(in.envelope + k), _mm_loadu_ps(in.volume + k));
        const __m128 filtered =
            four_lanes::filterLanes(filter, four_lanes::mixLanes(raw, ring, oscVolume));
        const __m128 rightShares = _mm_loadu_ps(in.panning + k);
        four_lanes::writeLanes<kReplacing>(filtered, gain,
                                           _mm_sub_ps(_mm_set1_ps(1.0f), rightShares), rightShares,
                                           left + k, right + k);
    }
    for (; k < n; ++k) {
        float sum = 0.0f;
        for (int j = 0; j < kOscs; ++j)
            sum = sum +
                  mixerInput(ring[j], in.osc[j][k], in.osc[(j + 1) % kOscs][k], in.oscVolume[j][k]);
        const float rightShare = in.panning[k];
        writeSample(filter.process(sum * kMixScale) * (in.envelope[k] * in.volume[k]),
                    1.0f - rightShare, rightShare, left[k], right[k], kReplacing);
    }
    unit = filter;
}

// renderFusedFromArrays, replacing the host's samples or added to them.
template <typename Filter>
[[gnu::always_inline]] inline void
renderFusedFromArraysRun(bool replacing, const ChangingRunSamples& samples, const bool (&ring)[3],
                         Filter& unit, float* left, float* right, int n) {
    if (replacing)
        renderFusedFromArrays<true>(samples, ring, unit, left, right, n);
    else
        renderFusedFromArrays<false>(samples, ring, unit, left, right, n);
}

// renderFusedFromArraysRun over n samples, the filter taking each update (counted from the first
// of them) before the sample it falls on.
template <typename Filter>
void renderFusedFromArraysOverUpdates(bool replacing, const ChangingRunSamples& samples,
                                      const bool (&ring)[3], Filter& filter,
                                      const CVoice::FilterUpdates& updates, float* left,
                                      float* right, int n) {
    for (int i = 0, from = 0; i <= updates.count; ++i) {
        const int end = i < updates.count ? updates.at[i] : n;
        renderFusedFromArraysRun(replacing, samples.from(from), ring, filter, left + from,
                                 right + from, end - from);
        if (i < updates.count)
            filter = updatedFilter(filter, updates, i);
        from = end;
    }
}

// A run split where any of its oscillators' pitch or pulse-width arrays changes: over each
// stretch every array holds its value, so the oscillators render it at one pitch and width.
class CHeldStretches {
public:
    // More stretches than this (8 in a run between two filter updates, or one per 16 samples of
    // a longer run): the run keeps its arrays.
    static constexpr int kMost = CVoice::kLongestSteadyRun / 16;
    static int mostIn(int n) { return std::max(8, n / 16); }

    // False when the arrays (count of them, n values each) change mostIn(n) times or more.
    bool find(const int32_t* const* arrays, int count, int n) {
        stretches = 0;
        most = mostIn(n);
        for (int from = 0;;) {
            const int end = count == 0 ? n : firstChange(arrays, count, from, n);
            if (!endAt(end))
                return false;
            if (end == n)
                return true;
            from = end;
        }
    }
    int count() const { return stretches; }
    int end(int i) const { return ends[i]; } // stretch i is [end(i - 1), end(i)), from 0

private:
    // The first sample after from (or n) at which one of the arrays leaves its value at from:
    // sixteen values at a time, their differences from those values or'ed, one test per
    // sixteen, then the four that hold the change.
    static int firstChange(const int32_t* const* arrays, int count, int from, int n) {
        constexpr int kMaxArrays = CVoice::kNumOscillators + 1; // the pitches' and glide's
        __m128i held[kMaxArrays];
        for (int t = 0; t < count; ++t)
            held[t] = _mm_set1_epi32(arrays[t][from]);
        // The bits in which any array's four values from k differ from its value at from.
        auto differs = [&](int k) {
            __m128i any = _mm_setzero_si128();
            for (int t = 0; t < count; ++t) {
                const __m128i four =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(arrays[t] + k));
                any = _mm_or_si128(any, _mm_xor_si128(four, held[t]));
            }
            return any;
        };
        // Bit i set where lane i differs in no bit.
        auto holding = [](__m128i bits) {
            return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bits, _mm_setzero_si128())));
        };
        int k = from + 1;
        for (; k + 16 <= n; k += 16)
            if (holding(_mm_or_si128(_mm_or_si128(differs(k), differs(k + 4)),
                                     _mm_or_si128(differs(k + 8), differs(k + 12)))) != 0xF)
                break;
        for (; k + 4 <= n; k += 4)
            if (const int lanes = holding(differs(k)); lanes != 0xF)
                return k + __builtin_ctz(static_cast<unsigned>(~lanes));
        for (; k < n; ++k)
            for (int t = 0; t < count; ++t)
                if (arrays[t][k] != arrays[t][from])
                    return k;
        return n;
    }
    bool endAt(int k) {
        if (stretches == most)
            return false;
        ends[stretches++] = k;
        return true;
    }
    int ends[kMost];
    int stretches = 0;
    int most = kMost;
};

} // namespace

CVoice::CVoice(const SynthRate* rate)
    : rate(rate), rampFactor(static_cast<float>(1.0 / (0.05 * rate->sampleRate))),
      oscillators{COscillator(SynthFixedTables::instance()),
                  COscillator(SynthFixedTables::instance()),
                  COscillator(SynthFixedTables::instance())},
      filters(rate) {
    // Each oscillator is linked to its predecessor in the ring, the one its hard sync follows.
    oscillators[0].setLink(&oscillators[2]);
    oscillators[1].setLink(&oscillators[0]);
    oscillators[2].setLink(&oscillators[1]);
    ampEnvelope.setSampleRate(rate->sampleRate);
    modEnvelope.setSampleRate(rate->sampleRate);
    lfo.setSampleRate(rate->sampleRate);
}

void CVoice::noteOn(int32_t note, int32_t velocity, const EngineSettings& s) {
    const bool glides = s.glideMode && s.glideSpeed != 0.0f && currentNote != -1;
    currentNote = note;
    velocityRamp.startToward(static_cast<float>(velocity) / 127.0f, rampFactor);

    const int32_t pitch = (note + 3) * 100; // key 0 sits at pitch 300
    if (glides)
        glide.glideTo(pitch);
    else
        glide.jumpTo(pitch);

    for (int j = 0; j < kNumOscillators; ++j) {
        const OscillatorSettings& osc = s.osc[j];
        pulseWidthBase[j] = osc.pulseWidth;
        oscillators[j].setPulseWidth(osc.pulseWidth);
        oscillators[j].setWave(osc.wave);
        oscillators[j].setSync(s.sync[j]);
    }

    ampEnvelope.noteOn();
    modEnvelope.noteOn();

    lfo.set(s.lfoPulseWidth, s.lfoTrigger, s.lfoWave, s.lfoSpeed);
    if (s.lfoTrigger)
        lfo.restart();
}

void CVoice::noteOff(int32_t note) {
    if (note != currentNote)
        return;
    ampEnvelope.noteOff();
    modEnvelope.noteOff();
}

void CVoice::silence() {
    currentNote = -1;
}

void CVoice::moveController1(int32_t value) {
    ctrl1Ramp.startToward(static_cast<float>(value - 64) * kCtrl1Scale, rampFactor);
}

void CVoice::finishGlide() {
    glide.finish();
}

void CVoice::takeProgram(const EngineSettings& s, float cutoff) {
    // The live cutoff is the program's at once: a ramp still running from an earlier cutoff
    // change would otherwise carry it on to that change's target.
    cutoffRamp.jumpTo(cutoff);
    takeArpStepLength(s);
    takeGlideTime(s);
    lfo.set(s.lfoPulseWidth, s.lfoTrigger, s.lfoWave, s.lfoSpeed);
    takeEnvelopeTimes(s);
    // The selected filter plays in the program's mode, not the one last set by hand.
    takeFilterMode(s);
}

void CVoice::takeFilterMode(const EngineSettings& s) {
    filters.setMode(filterTypeFromIndex(s.filterType), filterModeFromIndex(s.filterMode));
}

void CVoice::rampCutoffTo(float cutoff) {
    cutoffRamp.moveToward(cutoff, rampFactor);
}

void CVoice::takeGlideTime(const EngineSettings& s) {
    glide.setTime(s.glideSpeed, rate->sampleRate);
}

void CVoice::takeArpStepLength(const EngineSettings& s) {
    arpeggiator.setStepLength(s.arpSpeed, rate->sampleRate);
}

void CVoice::takeEnvelopeTimes(const EngineSettings& s) {
    const EnvelopeSettings& a = s.ampEnvelope;
    const EnvelopeSettings& m = s.modEnvelope;
    ampEnvelope.setTimes(a.attack, a.hold, a.decay, a.sustain, a.release);
    modEnvelope.setTimes(m.attack, m.hold, m.decay, m.sustain, m.release);
}

void CVoice::resume(const EngineSettings& s) {
    ampEnvelope.reset();
    modEnvelope.reset();
    filters.resetAll();
    velocityRamp.jumpTo(0.0f);
    ctrl1Ramp.jumpTo(0.0f);
    // A cutoff change made while processing was off sounds from the first sample on; the voice
    // is silent here, so taking it at once cannot click.
    cutoffRamp.complete();
    filterUpdates.restart();
    const FilterType type = filterTypeFromIndex(s.filterType);
    updateFilter(type, cutoffRamp.value(), s.resonance, s.filterParam);
    for (int i = 0; i < kResumeSettleSamples; ++i)
        filters.process(type, 0.0f);
}

void CVoice::takeTables(const SynthTables& tables) {
    for (COscillator& oscillator : oscillators)
        oscillator.setTables(tables);
}

void CVoice::rateChanged(const SynthTables& tables, const EngineSettings& s) {
    takeTables(tables);
    rampFactor = static_cast<float>(1.0 / (0.05 * rate->sampleRate));
    filters.setRate(rate->sampleRate);
    ampEnvelope.setSampleRate(rate->sampleRate);
    modEnvelope.setSampleRate(rate->sampleRate);
    lfo.setSampleRate(rate->sampleRate);
    takeArpStepLength(s);
    takeGlideTime(s);
}

inline void CVoice::updateFilter(FilterType type, float cutoff, float resonance,
                                 float filterParam) {
    if (filterUpdates.updateDue())
        filters.setCutoff(type, cutoff, resonance, filterParam);
}

// Clamps the pitch to the tables and hands it to the oscillator; setPitch only re-reads the
// tables, so an unchanged pitch keeps them.
inline void CVoice::setOscillatorPitch(int j, int64_t cents) {
    COscillator& oscillator = oscillators[j];
    const auto pitch = static_cast<int32_t>(clampInt(cents, 0, SynthTables::kMaxPitch));
    if (pitch != oscillator.getPitch())
        oscillator.setPitch(pitch);
}

inline bool CVoice::playsNoise() const {
    for (const COscillator& oscillator : oscillators)
        if (oscillator.getWave() == COscillator::kNoise)
            return true;
    return false;
}

// Hard sync: an oscillator follows its link, restarting with its master's wraps.
inline bool CVoice::syncs() const {
    for (const COscillator& oscillator : oscillators)
        if (oscillator.followsLink())
            return true;
    return false;
}

// The modulation sources n samples on, where nothing reads them.
inline void CVoice::skipSources(int n) {
    ctrl1Ramp.advanceBy(n);
    velocityRamp.advanceBy(n);
    modEnvelope.skip(n);
    lfo.skip(n);
}

// The sources that give one value through a run from its first sample on: the ramps at rest
// and the modulation envelope in a steady stage, until the next note or controller event, which
// ends the run.
inline uint32_t CVoice::heldSources() const {
    uint32_t held = 0;
    if (!velocityRamp.moving())
        held |= modulationBit(kSourceVelocity);
    if (!ctrl1Ramp.moving())
        held |= modulationBit(kSourceCtrl1);
    if (modEnvelope.holds())
        held |= modulationBit(kSourceModEnvelope);
    return held;
}

// n samples without a note: only the ramps and the counter move.
void CVoice::renderSilence(float* left, float* right, int n, bool replacing) {
    cutoffRamp.advanceBy(n);
    ctrl1Ramp.advanceBy(n);
    velocityRamp.advanceBy(n);
    filterUpdates.advance(n);
    if (!replacing)
        return;
    for (int k = 0; k < n; ++k) {
        left[k] = 0.0f;
        right[k] = 0.0f;
    }
}

// Glide's next sample and the oscillators' pitches from it, before modulation.
inline void CVoice::glideAndPitches(const EngineSettings& s, ModWorkingValues& w) {
    if (glide.active())
        glide.advance();
    for (int j = 0; j < kNumOscillators; ++j)
        w.pitch[j] = oscillatorTuning(s.osc[j], glide.pitch());
}

// One sample of the modulation sources through the matrix; pulse widths and the LFO speed that
// a slot moved go to their units at once.
inline void CVoice::modulate(const EngineSettings& s, ModWorkingValues& w) {
    const float modEnvelopeOut = modEnvelope.process();
    const float lfoOut = lfo.process();
    const float sources[kNumModSources] = {
        0.0f,   velocityRamp.value(),    ctrl1Ramp.value(), modEnvelopeOut,
        lfoOut, lfoOut * modEnvelopeOut,
    };
    CModulationMatrix(s.mod).apply(sources, rate->nyquist, w);
    for (int j = 0; j < kNumOscillators; ++j)
        if (w.pulseWidthSet[j])
            oscillators[j].setPulseWidth(
                static_cast<int32_t>(clampInt(w.pulseWidth[j], 0, kMaxPulseWidth)));
    if (w.lfoSpeedSet)
        lfo.setSpeed(w.lfoSpeed);
}

// The rest of the run from its first sample on; kLength is the run's length when known ahead
// (0: any length, given as n), kCapacity its longest (longer than kLongestRun: a steady run).
template <int kLength, int kCapacity>
[[gnu::always_inline]] inline void CVoice::renderRun(const EngineSettings& s, ModWorkingValues& w,
                                                     RunPlan plan, float* left, float* right, int n,
                                                     bool replacing) {
    const int run = kLength > 0 ? kLength : n;
    const bool modulated = plan.modulated;
    const bool arpeggiates = plan.arpeggiates;

    // The rest of the run for the elements that move on their own.
    FilterUpdates updates;
    advanceFilterTiming(run, updates);
    for (int i = 0; i < updates.count; ++i) {
        updates.resonance[i] = w.resonance;
        updates.parameter[i] = w.filterParam;
    }

    glideAndPitches(s, w);
    if (modulated) {
        // The run is one sample, or its slots act only on the filter coefficients or read
        // sources that hold: the matrix reads the sources of the first sample, which takes its
        // coefficients, and of each update's, as a run that started there would. The sources
        // move on in between.
        int at = 0;
        for (int i = 0; i <= updates.count; ++i) {
            const int end = i < updates.count ? updates.at[i] : run;
            ctrl1Ramp.advance();
            velocityRamp.advance();
            if (i == 0) {
                modulate(s, w);
            } else {
                ModWorkingValues u;
                startWorkingValues(s, u);
                u.cutoff = updates.cutoff[i - 1];
                modulate(s, u);
                updates.cutoff[i - 1] = u.cutoff;
                updates.resonance[i - 1] = u.resonance;
                updates.parameter[i - 1] = u.filterParam;
            }
            skipSources(end - at - 1);
            at = end;
        }
    } else {
        skipSources(run);
    }

    int64_t coarse = s.coarse;
    if (arpeggiates)
        coarse += arpeggiator.advance(s.arpMode, run);

    alignas(32) float envelope[kCapacity]; // the amp envelope of every sample
    // Where the envelope holds, the one loop reads the group of lanes at its start only.
    const bool envelopeHeld = ampEnvelope.renderUnlessHeld(envelope, run);
    if (envelopeHeld)
        std::fill(envelope + 1, envelope + std::min(run, kHeldEnvelopeLanes), envelope[0]);
    const FilterType type = filterTypeFromIndex(s.filterType);
    if (plan.coefficientsDue)
        filters.setCutoff(type, w.cutoff, w.resonance, w.filterParam);

    const int64_t tuning = coarse * 100 + w.fine;
    for (int j = 0; j < kNumOscillators; ++j)
        setOscillatorPitch(j, w.pitch[j] + tuning);
    if constexpr (kLength != 1) {
        if (renderInOnePass(s, w, type, envelope, envelopeHeld, updates, left, right, run,
                            replacing))
            return;
    }
    float out[kNumOscillators][kCapacity];
    float* outs[kNumOscillators] = {out[0], out[1], out[2]};
    // An oscillator the mixer takes nothing of moves on without its samples; zeros stand in.
    for (int j = 0; j < kNumOscillators; ++j) {
        if (mixerTakesNothingOf(j, s.ring, [&](int i) { return w.oscVolume[i] == 0.0f; })) {
            outs[j] = nullptr;
            std::fill(out[j], out[j] + run, 0.0f);
        }
    }
    COscillator::renderHeldGroup(oscillators, kNumOscillators, outs, run);

    const FilterlessRun through = {
        {out[0], out[1], out[2]}, s.ring, w.oscVolume, envelope, w.volume, w.panning, envelopeHeld};
    if (kLength != 1 && type == FilterType::kNone) {
        writeFilterlessRun(through, left, right, run, replacing);
        return;
    }
    float mix[kCapacity];
    mixFilteredRun(through, mix, run);
    if constexpr (kLength == 1) {
        mix[0] = filters.process(type, mix[0]);
    } else {
        // The filter over the stretches between the updates, each update's coefficients before
        // the sample it falls on.
        int k = 0;
        for (int i = 0; i <= updates.count; ++i) {
            const int end = i < updates.count ? updates.at[i] : run;
            filters.processRun(type, mix + k, end - k);
            if (i < updates.count)
                filters.setCutoff(type, updates.cutoff[i], updates.resonance[i],
                                  updates.parameter[i]);
            k = end;
        }
    }
    writeFilteredRun(through, mix, left, right, run, replacing);
}

// Moves the cutoff ramp and the filter clock from the run's first sample to its last, and notes
// each update on the way with the cutoff the ramp gives on the update's sample, as a run that
// started there would read it.
inline void CVoice::advanceFilterTiming(int run, FilterUpdates& updates) {
    int at = 0; // the sample the ramp and the clock stand at
    for (;;) {
        const int next = at + filterUpdates.samplesBeforeUpdate();
        if (next >= run)
            break;
        cutoffRamp.advanceBy(next - at);
        filterUpdates.advance(next - at);
        at = next;
        updates.at[updates.count] = at;
        updates.cutoff[updates.count] = cutoffRamp.value();
        ++updates.count;
    }
    cutoffRamp.advanceBy(run - 1 - at);
    filterUpdates.advance(run - 1 - at);
}

// The oscillators, mixer, filter and output stage of a steady run in one loop, where the filter's
// chain is long enough to hide the rest and the run is one steady stretch; false otherwise.
bool CVoice::renderInOnePass(const EngineSettings& s, const ModWorkingValues& w, FilterType type,
                             const float* envelope, bool envelopeHeld, const FilterUpdates& updates,
                             float* left, float* right, int run, bool replacing) {
    bool rendered = false;
    const bool noise = playsNoise();
    filters.withUnit(type, [&](auto& unit) {
        using Unit = std::remove_reference_t<decltype(unit)>;
        if constexpr (CFilterBank::kChainBound<Unit>) {
            if (CFilterBank::kLongStep<Unit>)
                return;
            const int stretch = COscillator::steadyStretch(oscillators, kNumOscillators, run);
            if (stretch == 0)
                return;
            if (stretch < run) {
                renderSteadyFusedBetweenRestarts(replacing, oscillators, s.ring, w.oscVolume, unit,
                                                 envelope, envelopeHeld, updates, w.volume,
                                                 w.panning, left, right, run, stretch, noise);
                rendered = true;
                return;
            }
            if (noise)
                rendered = renderSteadyFusedOverNoise(replacing, oscillators, s.ring, w.oscVolume,
                                                      unit, envelope, updates, w.volume, w.panning,
                                                      left, right, run, {}, envelopeHeld);
            else
                rendered = renderSteadyFused(replacing, oscillators, s.ring, w.oscVolume, unit,
                                             envelope, updates, w.volume, w.panning, left, right,
                                             run, nullptr, {}, envelopeHeld);
        }
    });
    return rendered;
}

// The modulation of a run comes first, into arrays: the sources of every sample, then the slots
// over them (see modulateRun); then the oscillators into arrays, and the mixer, the filter and
// the output stage in one loop over them (or, where the oscillators hold their pitches for
// stretches of the run, each stretch in the steady run's one loop). A run that goes on past the
// filter updates takes each update's cutoff between its parts. What nothing reads inside the run
// moves once for the whole run: the cutoff ramp and the counter (read at the run's first sample
// and at each update), the arpeggio step (the run ends with it), the amplifier envelope (its own
// unit), and, without modulation, the modulation envelope, the LFO and the ramps of the sources.
template <typename Filter>
[[gnu::always_inline]] inline void
CVoice::renderChangingRun(const EngineSettings& s, ModWorkingValues& w, RunPlan plan,
                          Filter& filter, float* left, float* right, int run, bool replacing) {
    RunValues r;
    // Held stretches take the settings' levels; other runs fill the arrays before they read them.
    const bool levelsFilled = !plan.levelsSteady;
    startRunValues(s, r, run, w.cutoff);
    if (levelsFilled)
        fillRunLevels(s, r, 0, run);
    // A run past the updates takes the ramp's cutoff and the settings' resonance and filter
    // parameter at each (no slot moves them).
    FilterUpdates updates;
    advanceFilterTiming(run, updates);
    for (int i = 0; i < updates.count; ++i) {
        updates.resonance[i] = s.resonance;
        updates.parameter[i] = s.filterParam;
    }
    if (plan.modulated) {
        modulateRun(s, r, run);
    } else {
        skipSources(run);
    }
    int64_t coarse = s.coarse;
    if (plan.arpeggiates)
        coarse += arpeggiator.advance(s.arpMode, run);
    LongRunSamples envelope;
    // Where the envelope holds, the held stretches read the group of lanes at its start only.
    const bool envelopeHeld = ampEnvelope.renderUnlessHeld(envelope, run);
    if (envelopeHeld)
        std::fill(envelope + 1, envelope + std::min(run, kHeldEnvelopeLanes), envelope[0]);
    const int64_t tuning = coarse * 100 + s.fine;

    if (plan.coefficientsDue)
        CFilterBank::setUnitCutoff(filter, r.cutoff, r.resonance, r.filterParam);
    // A glide's pitch of every sample, before the slots' steps.
    int32_t glidedPitch[kLongestSteadyRun];
    const int32_t* glided = nullptr;
    if (glide.active()) {
        glide.advanceRun(glidedPitch, run);
        glided = glidedPitch;
    }
    if constexpr (CFilterBank::kChainBound<Filter>) {
        if (!plan.steadyOscillators &&
            renderHeldStretches(s, r, !plan.levelsSteady, glided, tuning, filter, envelope,
                                envelopeHeld, updates, left, right, run, replacing))
            return;
    }
    if (envelopeHeld)
        std::fill(envelope + 1, envelope + run, envelope[0]);
    if (!levelsFilled)
        fillRunLevels(s, r, 0, run);
    // The oscillators between the updates: in one go each where nothing moves their pitch and
    // pulse width, else from every sample's pitch and pulse width.
    if (plan.steadyOscillators) {
        glideAndPitches(s, w);
        for (int j = 0; j < kNumOscillators; ++j)
            setOscillatorPitch(j, w.pitch[j] + tuning);
    }
    for (int i = 0, from = 0; i <= updates.count; ++i) {
        const int n = (i < updates.count ? updates.at[i] : run) - from;
        RunSamples out[kNumOscillators];
        if (plan.steadyOscillators) {
            for (int j = 0; j < kNumOscillators; ++j)
                oscillators[j].renderBlock(out[j], n);
        } else {
            renderChangingOscillators(s, r, glided != nullptr ? glided + from : nullptr, tuning,
                                      out, from, n);
        }
        const ChangingRunSamples samples =
            ChangingRunSamples::over({out[0], out[1], out[2]}, r, envelope, from);
        renderFusedFromArraysRun(replacing, samples, s.ring, filter, left + from, right + from, n);
        if (i < updates.count)
            filter = updatedFilter(filter, updates, i);
        from += n;
    }
}

// A changing run whose oscillators hold their pitches for a few stretches (the slots' rounded
// steps and a slow glide move seldom): each stretch in the steady run's one loop, the
// oscillators' lanes in the filter chain's shadow, instead of the oscillators' passes before the
// loop; hard sync splits a stretch where a follower restarts. A pulse's lanes take every sample's
// width (another wave's samples do not depend on it); where levelsMove, the loop takes every
// sample's levels from r. glided, unless null, is glide's pitch of every sample. False, with
// nothing rendered, where the pitches change too often.
template <typename Filter>
[[gnu::always_inline]] inline bool
CVoice::renderHeldStretches(const EngineSettings& s, RunValues& r, bool levelsMove,
                            const int32_t* glided, int64_t tuning, Filter& filter, float* envelope,
                            bool envelopeHeld, const FilterUpdates& updates, float* left,
                            float* right, int run, bool replacing) {
    // The pitch arrays that can change: glide's, the oscillators' with slots of their own, and
    // one of the others, which hold the same common steps (or none).
    const CModulationMatrix matrix(s.mod);
    const int32_t* arrays[kNumOscillators + 1];
    int count = 0;
    if (glided != nullptr)
        arrays[count++] = glided;
    bool commonSteps = false;
    for (int j = 0; j < kNumOscillators; ++j) {
        if (matrix.movesOwnPitchOf(j)) {
            arrays[count++] = r.pitch[j];
        } else if (matrix.movesCommonPitch() && !commonSteps) {
            arrays[count++] = r.pitch[j];
            commonSteps = true;
        }
    }
    CHeldStretches stretches;
    if (!stretches.find(arrays, count, run))
        return false;
    const float oscVolume[kNumOscillators] = {s.osc[0].volume, s.osc[1].volume, s.osc[2].volume};
    const bool noise = playsNoise();
    for (int i = 0, from = 0; i < stretches.count(); from = stretches.end(i++)) {
        const int n = stretches.end(i) - from;
        const int32_t* widths[kNumOscillators] = {};
        const int32_t glidedFrom = glided != nullptr ? glided[from] : glide.pitch();
        for (int j = 0; j < kNumOscillators; ++j) {
            setOscillatorPitch(j,
                               oscillatorTuning(s.osc[j], tuning) + glidedFrom + r.pitch[j][from]);
            if (r.pulseWidthSet[j]) {
                widths[j] = r.pulseWidth[j] + from;
                oscillators[j].setPulseWidth(widths[j][n - 1]); // where the stretch leaves it
            }
        }
        const bool anyWidths = widths[0] != nullptr || widths[1] != nullptr || widths[2] != nullptr;
        int done = 0;
        for (int part = 0; done < n; done += part) {
            part = COscillator::steadyStretch(oscillators, kNumOscillators, n - done);
            const int at = from + done;
            if (part == 0)
                break;
            const float* partEnvelope = envelopeHeld ? envelope : envelope + at;
            const FilterUpdates partUpdates = updates.within(at, at + part);
            const int32_t* const partWidths[kNumOscillators] = {
                widths[0] != nullptr ? widths[0] + done : nullptr,
                widths[1] != nullptr ? widths[1] + done : nullptr,
                widths[2] != nullptr ? widths[2] + done : nullptr};
            // Moving levels and noise take the loop with room for noise runs and the test for
            // widths (a lanes type without the test would be one more loop for few runs).
            bool rendered = false;
            if (levelsMove) {
                const MovingLevels levels = {
                    {r.oscVolume[0] + at, r.oscVolume[1] + at, r.oscVolume[2] + at},
                    r.volume + at,
                    r.panning + at};
                rendered = renderSteadyFusedOverNoise<true, true>(
                    replacing, oscillators, s.ring, oscVolume, filter, partEnvelope, partUpdates,
                    s.volume, s.panning, left + at, right + at, part, partWidths, envelopeHeld,
                    levels);
            } else if (noise) {
                rendered = renderSteadyFusedOverNoise<true>(
                    replacing, oscillators, s.ring, oscVolume, filter, partEnvelope, partUpdates,
                    s.volume, s.panning, left + at, right + at, part, partWidths, envelopeHeld);
            } else if (anyWidths) {
                rendered = renderSteadyFused<true>(replacing, oscillators, s.ring, oscVolume,
                                                   filter, partEnvelope, partUpdates, s.volume,
                                                   s.panning, left + at, right + at, part, nullptr,
                                                   partWidths, envelopeHeld);
            } else {
                rendered = renderSteadyFused(
                    replacing, oscillators, s.ring, oscVolume, filter, partEnvelope, partUpdates,
                    s.volume, s.panning, left + at, right + at, part, nullptr, {}, envelopeHeld);
            }
            if (!rendered)
                break;
        }
        if (done == n)
            continue;
        // A step of a period or more: the rest of the stretch's oscillators sample by sample.
        const int at = from + done;
        LongRunSamples out[kNumOscillators];
        float* const outs[kNumOscillators] = {out[0], out[1], out[2]};
        if (anyWidths) {
            // Each sample at its widths, as renderGroup's samples one by one.
            for (int k = 0; k < n - done; ++k) {
                for (int j = 0; j < kNumOscillators; ++j)
                    if (widths[j] != nullptr)
                        oscillators[j].setPulseWidth(widths[j][done + k]);
                for (int j = 0; j < kNumOscillators; ++j)
                    out[j][k] = oscillators[j].render();
            }
        } else {
            COscillator::renderHeldGroup(oscillators, kNumOscillators, outs, n - done);
        }
        if (!levelsMove)
            fillRunLevels(s, r, at, from + n);
        if (envelopeHeld)
            std::fill(envelope + 1, envelope + run, envelope[0]);
        const ChangingRunSamples samples =
            ChangingRunSamples::over({out[0], out[1], out[2]}, r, envelope, at);
        renderFusedFromArraysOverUpdates(replacing, samples, s.ring, filter,
                                         updates.within(at, from + n), left + at, right + at,
                                         n - done);
    }
    return true;
}

// The oscillators over samples from .. from + run - 1 of a run from every sample's glide, tuning
// and modulated pitch and pulse width, each clamped to what the oscillators take.
void CVoice::renderChangingOscillators(const EngineSettings& s, const RunValues& r,
                                       const int32_t* glided, int64_t tuning,
                                       float (&out)[kNumOscillators][kLongestRun], int from,
                                       int run) {
    const int32_t* steps[kNumOscillators] = {r.pitch[0] + from, r.pitch[1] + from,
                                             r.pitch[2] + from};
    const float* oscVolume[kNumOscillators] = {r.oscVolume[0] + from, r.oscVolume[1] + from,
                                               r.oscVolume[2] + from};
    const bool glides = glided != nullptr;
    const int32_t held = glide.pitch(); // the pitch without glide
    int32_t pitch[kNumOscillators][kLongestRun];
    COscillator::RunInput input[kNumOscillators];
    float* outs[kNumOscillators];
    int64_t bases[kNumOscillators] = {};
    // The first oscillator before j with j's tuning and pitch steps over the run, or -1.
    auto samePitchesBefore = [&](int j) {
        for (int i = 0; i < j; ++i)
            if (bases[i] == bases[j] && sameValues(steps[i], steps[j], run))
                return i;
        return -1;
    };
    for (int j = 0; j < kNumOscillators; ++j) {
        const int64_t base = oscillatorTuning(s.osc[j], tuning);
        bases[j] = base;
        // An oscillator at the same tuning and steps as one before it takes that one's pitches
        // (one array, whose steps the oscillators then share).
        const int same = samePitchesBefore(j);
        if (same >= 0) {
            input[j] = {input[same].pitch, r.pulseWidthSet[j] ? r.pulseWidth[j] + from : nullptr};
            outs[j] = out[j];
            continue;
        }
        if (glides)
            clampPitchSums(base, glided, steps[j], SynthTables::kMaxPitch, pitch[j], run);
        else
            clampPitchSums(base + held, nullptr, steps[j], SynthTables::kMaxPitch, pitch[j], run);
        // The oscillators clamp the pulse widths, as setPulseWidth does.
        input[j] = {pitch[j], r.pulseWidthSet[j] ? r.pulseWidth[j] + from : nullptr};
        outs[j] = out[j];
    }
    // An oscillator the mixer takes nothing of moves on without its samples.
    for (int j = 0; j < kNumOscillators; ++j) {
        if (mixerTakesNothingOf(j, s.ring,
                                [&](int i) { return silentThroughout(oscVolume[i], run); })) {
            outs[j] = nullptr;
            for (int k = 0; k < run; ++k)
                out[j][k] = 0.0f;
        }
    }
    COscillator::renderGroup(oscillators, kNumOscillators, input, outs, run);
}

void CVoice::startRunValues(const EngineSettings& s, RunValues& r, int run, float cutoff) const {
    for (int j = 0; j < kNumOscillators; ++j) {
        for (int k = 0; k < run; ++k)
            r.pitch[j][k] = 0;
        r.pulseWidthBase[j] = pulseWidthBase[j];
        r.pulseWidthSet[j] = false;
    }
    r.cutoff = cutoff;
    r.resonance = s.resonance;
    r.filterParam = s.filterParam;
}

void CVoice::fillRunLevels(const EngineSettings& s, RunValues& r, int from, int to) const {
    for (int k = from; k < to; ++k) {
        r.volume[k] = s.volume;
        r.panning[k] = s.panning;
    }
    for (int j = 0; j < kNumOscillators; ++j)
        for (int k = from; k < to; ++k)
            r.oscVolume[j][k] = s.osc[j].volume;
}

// The sources of each sample into arrays, then the slots over them in their order; a source no
// slot reads only moves on. A slot that moves the LFO speed makes the LFO's next sample depend on
// the slots: then the LFO takes its speed from them sample by sample, and the other slots go over
// the arrays as before (none of them reads the speed).
void CVoice::modulateRun(const EngineSettings& s, RunValues& r, int run) {
    const CModulationMatrix matrix(s.mod);
    const bool speedMoves = matrix.movesLfoSpeed(); // the LFO's speed slots read their sources
    LongRunSamples velocity;
    LongRunSamples ctrl1;
    auto rampInto = [&](CRamp& ramp, float* out, ModSource source) {
        if (speedMoves || matrix.reads(source))
            ramp.render(out, run);
        else
            ramp.advanceBy(run);
    };
    rampInto(ctrl1Ramp, ctrl1, kSourceCtrl1);
    rampInto(velocityRamp, velocity, kSourceVelocity);
    const bool readsProduct = speedMoves || matrix.reads(kSourceLfoTimesEnvelope);
    LongRunSamples envelope;
    if (readsProduct || matrix.reads(kSourceModEnvelope))
        modEnvelope.render(envelope, run);
    else
        modEnvelope.skip(run);
    LongRunSamples lfoOut;
    LongRunSamples product;
    if (speedMoves) {
        for (int k = 0; k < run; ++k) {
            lfoOut[k] = lfo.process();
            product[k] = lfoOut[k] * envelope[k];
            const float at[kNumModSources] = {0.0f,        velocity[k], ctrl1[k],
                                              envelope[k], lfoOut[k],   product[k]};
            lfo.setSpeed(matrix.lfoSpeed(at, s.lfoSpeed));
        }
    } else {
        if (readsProduct || matrix.reads(kSourceLfo))
            lfo.render(lfoOut, run);
        else
            lfo.skip(run);
        if (readsProduct)
            for (int k = 0; k < run; ++k)
                product[k] = lfoOut[k] * envelope[k];
    }
    const float* const sources[kNumModSources] = {nullptr,  velocity, ctrl1,
                                                  envelope, lfoOut,   product};
    matrix.applyOverRun(sources, rate->nyquist, r, run);
}

// Each source's largest magnitude in a run: a ramp moves from where it stands to its target; the
// envelope, the LFO and their product stay within -1 .. 1. The pulse widths start from the
// last note-on's.
inline bool CVoice::stepsFitRunArrays(const CModulationMatrix& matrix) const {
    auto rampBound = [](const CRamp& ramp) {
        const float from = std::fabs(ramp.value());
        const float to = std::fabs(ramp.target());
        return from > to ? from : to;
    };
    const float bounds[kNumModSources] = {
        0.0f, rampBound(velocityRamp), rampBound(ctrl1Ramp), 1.0f, 1.0f, 1.0f,
    };
    return matrix.stepsFitIn32Bits(bounds, pulseWidthBase);
}

// The working values of a sample before modulation: the settings and the pulse widths of the
// last note-on.
inline void CVoice::startWorkingValues(const EngineSettings& s, ModWorkingValues& w) const {
    w.volume = s.volume;
    w.fine = s.fine;
    w.cutoff = cutoffRamp.value();
    w.resonance = s.resonance;
    w.filterParam = s.filterParam;
    w.panning = s.panning;
    for (int j = 0; j < kNumOscillators; ++j) {
        w.oscVolume[j] = s.osc[j].volume;
        w.pulseWidth[j] = pulseWidthBase[j];
        w.pulseWidthSet[j] = false;
    }
    w.lfoSpeed = s.lfoSpeed;
    w.lfoSpeedSet = false;
}

inline bool CVoice::changingRunPassesUpdates(const EngineSettings& s,
                                             const CModulationMatrix& matrix, RunPlan plan) const {
    if (glide.active() || plan.steadyOscillators || !plan.levelsSteady ||
        !matrix.leavesFilterCoefficientsAlone() ||
        !filters.chainBound(filterTypeFromIndex(s.filterType)))
        return false;
    for (const COscillator& oscillator : oscillators)
        if (oscillator.getWave() == COscillator::kNoise)
            return false;
    return true;
}

int CVoice::renderNextRun(const EngineSettings& s, float* left, float* right, int n, bool replacing,
                          int longestRun) {
    int run = n < longestRun ? n : longestRun;
    if (currentNote == -1) {
        renderSilence(left, right, run, replacing);
        return run;
    }

    // The run's first sample: the cutoff ramp and the counter.
    cutoffRamp.advance();
    filterUpdates.advance(1);
    RunPlan plan;
    plan.coefficientsDue = filterUpdates.updateDue();
    const CModulationMatrix matrix(s.mod);
    plan.modulated = matrix.active();
    // Glide moves the pitches every sample, as slots whose sources move do; hard sync at held
    // pitches only restarts the followers, which the steady runs take in stretches.
    const bool glides = glide.active();
    // Slots that move only the filter coefficients, or whose sources hold, leave every sample of
    // the run the first one's values but for the coefficients.
    const bool slotsSteady =
        !plan.modulated || matrix.actsOnlyOnFilterCoefficientsBut(heldSources());
    const bool changes = !slotsSteady || glides;
    plan.steadyOscillators = !glides && !syncs() && matrix.leavesOscillatorsAlone();
    plan.levelsSteady = matrix.leavesLevelsAlone();
    plan.arpeggiates = CArpeggiator::plays(s.arpMode);
    ModWorkingValues w;
    startWorkingValues(s, w);

    // Where the run ends: the next filter update and the arpeggio step's end. A steady run, or
    // one whose slots move only the filter coefficients, goes on past the updates (at the
    // engine's longest run), taking them as it reaches them; so does a changing run whose
    // oscillators may hold their pitches for stretches of the filter's one loop.
    const bool steady = !glides && longestRun == kLongestRun && slotsSteady;
    if (steady ||
        (changes && longestRun == kLongestRun && changingRunPassesUpdates(s, matrix, plan)))
        run = n < kLongestSteadyRun ? n : kLongestSteadyRun;
    else if (run > filterUpdates.samplesBeforeUpdate())
        run = filterUpdates.samplesBeforeUpdate(); // the next update starts the next run
    if (plan.arpeggiates && run > arpeggiator.samplesUnchanged())
        run = arpeggiator.samplesUnchanged(); // the step's last sample ends the run

    // Slots whose steps could overflow the run's 32-bit arrays take the one-value path.
    if (run > 1 && changes && plan.modulated && !stepsFitRunArrays(matrix))
        run = 1;

    if (run > 1 && changes) {
        const FilterType type = filterTypeFromIndex(s.filterType);
        filters.withUnit(
            type, [&](auto& unit) __attribute__((noinline)) {
                auto local = unit; // in registers for the run; see CFilterBank::processRun
                renderChangingRun(s, w, plan, local, left, right, run, replacing);
                unit = local;
            });
        return run;
    }
    // The same steps for a run known to be one sample long compile without their loops.
    if (run == 1)
        renderRun<1>(s, w, plan, left, right, 1, replacing);
    else if (steady)
        renderRun<0, kLongestSteadyRun>(s, w, plan, left, right, run, replacing);
    else
        renderRun<0>(s, w, plan, left, right, run, replacing);
    return run;
}

void CVoice::render(const EngineSettings& s, float* left, float* right, int n, bool replacing,
                    int longestRun) {
    for (int done = 0; done < n;)
        done += renderNextRun(s, left + done, right + done, n - done, replacing, longestRun);
}
