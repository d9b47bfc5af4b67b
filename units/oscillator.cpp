#include "units/oscillator.h"

#include <cstring>

#include <emmintrin.h>

#include "units/steady_noise.h"
#include "units/steady_wave.h"

COscillator::COscillator(const SynthTables& set) : COscillator(set.fixed()) {
    setTables(set);
}

COscillator::COscillator(const SynthFixedTables& fixedSet) : fixed(&fixedSet) {
    setPulseWidth(pulseWidth);
}

void COscillator::setTables(const SynthTables& set) {
    tables = &set;
    setPitch(pitch);
}

void COscillator::setWave(int value) {
    wave = value < kSaw ? kSaw : (value > kNoise ? kNoise : value);
}

void COscillator::restartFrom(const COscillator& master) {
    restartAt(master.wrapOvershoot, master.wrapStep);
}

void COscillator::restartAt(int64_t masterOvershoot, int64_t masterStep) {
    // The master wrapped overshoot/step of a sample before the next sample; this oscillator
    // restarted at that instant and has since covered the same share of its own step.
    const int64_t ownStep = (static_cast<int64_t>(increment) << kFractionBits) + incrementFraction;
    int64_t restarted = 0;
    if (masterStep > 0)
        restarted = masterOvershoot * ownStep / masterStep;
    const int64_t phaseMask = (static_cast<int64_t>(SynthTables::kWaveSize) << kFractionBits) - 1;
    restarted &= phaseMask;
    phaseIndex = static_cast<int32_t>(restarted >> kFractionBits);
    phaseFraction = static_cast<int32_t>(restarted & 0xFFFF);
    wrapped = false; // a restart is not a wrap: it neither clocks the noise nor syncs others
}

namespace {

// The phase as one 28-bit number: 12-bit table step above a 16-bit fraction. A sample moves it
// by the 12.16 step modulo one period, which is what advancePhase does in two parts.
constexpr int kIndexBits = 12;
static_assert(SynthTables::kWaveSize == 1 << kIndexBits);
constexpr int kPhaseBits = kIndexBits + COscillator::kFractionBits;
constexpr uint32_t kPhaseMask = (uint32_t{1} << kPhaseBits) - 1;

// The samples a steady phase takes to its next wrap, the last of them the one that reaches a
// period. The phase and the step (not 0) lie within a period, so the sums fit in 32 bits (a
// 64-bit division is a library call on 32-bit x86).
inline uint32_t samplesToWrap(uint32_t phase, uint32_t step) {
    return (kPhaseMask + 1 - phase + step - 1) / step;
}

// Four table reads at once: out lane l = table[index lane l].
inline __m128 gather(const float* table, __m128i index) {
    alignas(16) int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), index);
    return _mm_setr_ps(table[k[0]], table[k[1]], table[k[2]], table[k[3]]);
}

// Lane by lane, at = table[base + index] and next = table[base + ((index + 1) & mask)], for
// tables of mask + 1 values from base on. Unless a lane sits at a table's last value, each pair
// lies side by side and comes in one 64-bit read.
struct CTablePairs {
    __m128 at;
    __m128 next;

    CTablePairs(const float* table, __m128i index, int32_t mask)
        : CTablePairs(table, _mm_setzero_si128(), index, mask) {}
    CTablePairs(const float* table, __m128i base, __m128i index, int32_t mask) {
        const __m128i masks = _mm_set1_epi32(mask);
        const __m128i first = _mm_add_epi32(base, index);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(index, masks)) != 0) {
            const __m128i after = _mm_and_si128(_mm_add_epi32(index, _mm_set1_epi32(1)), masks);
            at = gather(table, first);
            next = gather(table, _mm_add_epi32(base, after));
            return;
        }
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), first);
        auto pair = [table](int32_t i) { return reinterpret_cast<const __m64*>(table + i); };
        const __m128 pairs01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(k[0])), pair(k[1]));
        const __m128 pairs23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(k[2])), pair(k[3]));
        at = _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(2, 0, 2, 0));
        next = _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

// The interpolated waves for four phases at once: lane by lane the same single-precision
// operations, in the same order, as COscillator's sawAt, pulseAt, triAt and sineAt.
struct CInterpolation {
    __m128 w;
    __m128 wInv;

    explicit CInterpolation(__m128i fraction)
        : w(_mm_mul_ps(_mm_cvtepi32_ps(fraction), _mm_set1_ps(COscillator::kFractionWeight))),
          wInv(_mm_sub_ps(_mm_set1_ps(1.0f), w)) {}

    __m128 mix(__m128 at0, __m128 at1) const {
        return _mm_add_ps(_mm_mul_ps(wInv, at0), _mm_mul_ps(w, at1));
    }
    // Lane by lane the table pair at step i + o within one period of the table at base.
    static CTablePairs waveAt(const float* table, __m128i base, __m128i i, __m128i o) {
        const __m128i mask = _mm_set1_epi32(SynthTables::kWaveMask);
        return {table, base, _mm_and_si128(_mm_add_epi32(i, o), mask), SynthTables::kWaveMask};
    }
};

// The band-limited waves lane by lane, each lane reading the wavetable at its base from table
// on: a lane's operations are those of sawAt, pulseAt and triAt.
inline __m128 sawLanes(const float* s, __m128i base, __m128i i, __m128i u) {
    const CTablePairs v = CInterpolation::waveAt(s, base, i, _mm_setzero_si128());
    return CInterpolation(u).mix(v.at, v.next);
}

inline __m128 pulseLanes(const float* s, __m128i base, __m128i o, __m128 dc, __m128i i, __m128i u) {
    const CTablePairs v = CInterpolation::waveAt(s, base, i, _mm_setzero_si128());
    const CTablePairs shifted = CInterpolation::waveAt(s, base, i, o);
    const __m128 d0 = _mm_sub_ps(v.at, shifted.at);
    const __m128 d1 = _mm_sub_ps(v.next, shifted.next);
    return _mm_add_ps(CInterpolation(u).mix(d0, d1), dc);
}

inline __m128 triLanes(const float* p, __m128i base, __m128i i, __m128i u) {
    const __m128i half = _mm_set1_epi32(SynthTables::kWaveSize / 2);
    const CTablePairs v = CInterpolation::waveAt(p, base, i, _mm_setzero_si128());
    const CTablePairs opposite = CInterpolation::waveAt(p, base, i, half);
    const __m128 e0 = _mm_sub_ps(v.at, opposite.at);
    const __m128 e1 = _mm_sub_ps(v.next, opposite.next);
    return _mm_mul_ps(CInterpolation(u).mix(e0, e1), _mm_set1_ps(0.5f));
}

// The waves of a run whose wavetable (band[k] values on from the first table) and pulse width
// (offset[k], dc[k]) may change from sample k to the next.
inline __m128i lanesAt(const int32_t* values, int k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
}

struct CSawRun {
    const float* s;
    const int32_t* band;
    float operator()(int k, int32_t i, int32_t u) const {
        return COscillator::sawAt(s + band[k], i, u);
    }
    __m128 operator()(int k, __m128i i, __m128i u) const {
        return sawLanes(s, lanesAt(band, k), i, u);
    }
};

struct CPulseRun {
    const float* s;
    const int32_t* band;
    const int32_t* offset;
    const float* dc;
    float operator()(int k, int32_t i, int32_t u) const {
        return COscillator::pulseAt(s + band[k], offset[k], dc[k], i, u);
    }
    __m128 operator()(int k, __m128i i, __m128i u) const {
        return pulseLanes(s, lanesAt(band, k), lanesAt(offset, k), _mm_loadu_ps(dc + k), i, u);
    }
};

struct CSteadyPulseRun {
    const float* s;
    const int32_t* band;
    int32_t o;
    float dc;
    float operator()(int k, int32_t i, int32_t u) const {
        return COscillator::pulseAt(s + band[k], o, dc, i, u);
    }
    __m128 operator()(int k, __m128i i, __m128i u) const {
        return pulseLanes(s, lanesAt(band, k), _mm_set1_epi32(o), _mm_set1_ps(dc), i, u);
    }
};

struct CTriRun {
    const float* p;
    const int32_t* band;
    float operator()(int k, int32_t i, int32_t u) const {
        return COscillator::triAt(p + band[k], i, u);
    }
    __m128 operator()(int k, __m128i i, __m128i u) const {
        return triLanes(p, lanesAt(band, k), i, u);
    }
};

struct CSineRun {
    const float* s;
    float operator()(int, int32_t i, int32_t u) const { return COscillator::sineAt(s, i, u); }
    __m128 operator()(int, __m128i i, __m128i u) const {
        const __m128i j = _mm_add_epi32(_mm_slli_epi32(i, 4), _mm_srli_epi32(u, 12));
        const CTablePairs v(s, j, SynthFixedTables::kFineSize - 1);
        return CInterpolation(u).mix(v.at, v.next);
    }
};

// The waves of a run that keeps its pulse width, from the wavetable of each lane (band lanes,
// values on from the first table) or of one sample: saw and triangle from their tables.
template <float (*kOne)(const float*, int32_t, int32_t),
          __m128 (*kLanes)(const float*, __m128i, __m128i, __m128i)>
struct CTableBands {
    const float* s;
    float operator()(int32_t band, int32_t i, int32_t u) const { return kOne(s + band, i, u); }
    __m128 operator()(__m128i band, __m128i i, __m128i u) const { return kLanes(s, band, i, u); }
};
using CSawBands = CTableBands<COscillator::sawAt, sawLanes>;
using CTriBands = CTableBands<COscillator::triAt, triLanes>;

struct CPulseBands {
    const float* s;
    int32_t o;
    float dc;
    float operator()(int32_t band, int32_t i, int32_t u) const {
        return COscillator::pulseAt(s + band, o, dc, i, u);
    }
    __m128 operator()(__m128i band, __m128i i, __m128i u) const {
        return pulseLanes(s, band, _mm_set1_epi32(o), _mm_set1_ps(dc), i, u);
    }
};

struct CSineBands {
    CSineRun sine;
    float operator()(int32_t, int32_t i, int32_t u) const { return sine(0, i, u); }
    __m128 operator()(__m128i, __m128i i, __m128i u) const { return sine(0, i, u); }
};

// out[k] = wave(k, step, fraction) of phase[k]: four samples at a time, then one at a time.
template <typename Wave>
void renderRunPhases(float* out, const uint32_t* phase, int n, const Wave& wave) {
    const __m128i fractionMask = _mm_set1_epi32(0xFFFF);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase + k));
        const __m128i index = _mm_srli_epi32(p, COscillator::kFractionBits);
        const __m128i fraction = _mm_and_si128(p, fractionMask);
        _mm_storeu_ps(out + k, wave(k, index, fraction));
    }
    for (; k < n; ++k)
        out[k] = wave(k, static_cast<int32_t>(phase[k] >> COscillator::kFractionBits),
                      static_cast<int32_t>(phase[k] & 0xFFFF));
}

} // namespace

// A steady wave's n samples: the register's values for noise, else the table reads.
inline void COscillator::renderStretch(const SteadyWave& steady, float* out, int n, uint32_t phase,
                                       uint32_t step) {
    if (steady.shape == kNoise)
        CSteadyNoise(steady.table, steady.noiseRegister, phase, step).render(out, n);
    else
        renderSteadyWave(steady, out, n, phase, step);
}

void COscillator::renderSamples(float* out, int n) {
    if (n <= 0)
        return;
    SteadyWave steady;
    uint32_t phase = 0;
    uint32_t step = 0;
    if (!steadyRun(steady, phase, step)) {
        for (int k = 0; k < n; ++k)
            out[k] = render();
        return;
    }
    renderStretch(steady, out, n, phase, step);
    advancePhaseBy(phase, step, n);
}

inline uint32_t COscillator::phaseNow() const {
    return static_cast<uint32_t>((phaseIndex << kFractionBits) | phaseFraction);
}

inline uint32_t COscillator::phaseStep() const {
    return static_cast<uint32_t>((int64_t{increment} << kFractionBits) + incrementFraction);
}

inline bool COscillator::stepHasClosedForm() const {
    return increment >= 0 && incrementFraction >= 0 && incrementFraction <= 0xFFFF &&
           phaseStep() <= kPhaseMask;
}

inline SteadyWave COscillator::steadyWave() const {
    switch (wave) {
    case kTri:
        return {wave, parabolaTable, pulseOffset, pulseDc};
    case kSine:
        return {wave, fixed->sine65536, pulseOffset, pulseDc};
    case kNoise:
        return {wave, fixed->bipolarRamp, pulseOffset, pulseDc, nullptr, noiseRegister};
    default:
        return {wave, sawTable, pulseOffset, pulseDc};
    }
}

bool COscillator::steadyRun(SteadyWave& steady, uint32_t& phase, uint32_t& step) const {
    // An oscillator following its link restarts with its master: sample by sample.
    return !followsLink() && stretchRun(steady, phase, step);
}

bool COscillator::stretchRun(SteadyWave& steady, uint32_t& phase, uint32_t& step) const {
    phase = phaseNow();
    step = phaseStep();
    // Steps without a closed form render sample by sample.
    if (!stepHasClosedForm())
        return false;
    steady = steadyWave();
    return true;
}

inline int COscillator::masterIn(const COscillator* group, int count, int j) {
    const auto m = static_cast<int>(group[j].link - group);
    return group[j].followsLink() && m >= 0 && m < count && m != j ? m : -1;
}

inline int COscillator::steadyMasterIn(const COscillator* group, int count, int j) {
    const int m = masterIn(group, count, j);
    if (m < 0 || group[m].followsLink() || !group[j].stepHasClosedForm() ||
        !group[m].stepHasClosedForm())
        return -1;
    for (int i = 0; i < count; ++i)
        if (masterIn(group, count, i) == j)
            return -1;
    return m;
}

// At most n: the samples from now through the next restart, the master's wrap in its sample
// (sameSample) or the one before (the wrap it left before now for the first).
inline int COscillator::samplesThroughRestart(const COscillator& master, bool sameSample,
                                              int n) const {
    if (!sameSample && master.wrapped)
        return 1;
    const uint32_t masterStep = master.phaseStep();
    if (masterStep == 0)
        return n;
    const uint32_t through = samplesToWrap(master.phaseNow(), masterStep) + (sameSample ? 0 : 1);
    return through < static_cast<uint32_t>(n) ? static_cast<int>(through) : n;
}

int COscillator::steadyStretch(const COscillator* group, int count, int n) {
    int stretch = n;
    for (int j = 0; j < count; ++j) {
        const COscillator& osc = group[j];
        if (!osc.followsLink()) {
            if (!osc.stepHasClosedForm())
                return 0;
            continue;
        }
        const int m = steadyMasterIn(group, count, j);
        if (m < 0)
            return 0;
        if (osc.wave != kNoise)
            stretch = osc.samplesThroughRestart(group[m], m < j, stretch);
    }
    return stretch;
}

void COscillator::noiseRun(float* out, int n) const {
    if (!followsLink()) {
        CSteadyNoise(fixed->bipolarRamp, noiseRegister, phaseNow(), phaseStep()).render(out, n);
        return;
    }
    // The group's order is the voice's: a master before its follower renders first.
    COscillator follower = *this;
    follower.followSteadyMaster(*link, link < this, out, n);
}

void COscillator::renderHeldGroup(COscillator* group, int count, float* const* out, int n) {
    bool follows = false;
    for (int j = 0; j < count; ++j)
        follows = follows || group[j].followsLink();
    // An oscillator without out[j] moves on as its samples would take it.
    auto renderOrMoveOn = [&](int j) {
        if (out[j] != nullptr)
            group[j].renderBlock(out[j], n);
        else
            group[j].moveOn(n);
    };
    if (!follows) {
        for (int j = 0; j < count; ++j)
            renderOrMoveOn(j);
        return;
    }
    if (steadyStretch(group, count, n) == 0) {
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < count; ++j) {
                const float sample = group[j].render();
                if (out[j] != nullptr)
                    out[j][k] = sample;
            }
        return;
    }
    // Every follower has a steady master: the followers' stretches between their restarts
    // first, while their masters' state is that of the start, then the others in one go each.
    for (int j = 0; j < count; ++j) {
        const int m = masterIn(group, count, j);
        if (m >= 0)
            group[j].followSteadyMaster(group[m], m < j, out[j], n);
    }
    for (int j = 0; j < count; ++j)
        if (!group[j].followsLink())
            renderOrMoveOn(j);
}

void COscillator::finishSteadyStretch(COscillator* group, int count, int n) {
    // The followers first, while their masters' state is still that of the stretch's start.
    for (int j = 0; j < count; ++j) {
        const int m = masterIn(group, count, j);
        if (m >= 0)
            group[j].followSteadyMaster(group[m], m < j, nullptr, n);
    }
    for (int j = 0; j < count; ++j)
        if (!group[j].followsLink())
            group[j].finishSteadyRun(n);
}

void COscillator::finishSteadyRun(int n) {
    if (n > 0)
        advancePhaseBy(phaseNow(), phaseStep(), n);
}

void COscillator::moveOn(int n) {
    // advancePhaseBy's closed form, as renderSamples takes it; the noise register only moves.
    if (!followsLink() && stepHasClosedForm()) {
        advancePhaseBy(phaseNow(), phaseStep(), n);
        return;
    }
    for (int k = 0; k < n; ++k)
        render();
}

// A run at one pitch following a master at one pitch, whose state is still that of the run's
// start; both steps have closed forms. Between the samples that restart, the phase moves on by
// its step: a steady wave. The master wraps in the sample whose phase sum reaches a period; this
// oscillator restarts in the same sample where the master renders first (sameSample), else in
// the next one, the run's first restarting with the wrap the master left.
void COscillator::followSteadyMaster(const COscillator& master, bool sameSample, float* out,
                                     int n) {
    SteadyWave steady = steadyWave(); // noise: its register as each stretch starts
    const uint32_t step = phaseStep();
    int from = 0; // the first sample since the last restart
    // Samples from .. k on from the current phase, the last of them restarting.
    auto restartIn = [&](int k, int64_t masterOvershoot, int64_t masterStep) {
        const uint32_t phase = phaseNow();
        steady.noiseRegister = noiseRegister;
        if (out != nullptr)
            renderStretch(steady, out + from, k + 1 - from, phase, step);
        advancePhaseBy(phase, step, k - from);
        restartAt(masterOvershoot, masterStep);
        from = k + 1;
    };
    if (!sameSample && master.wrapped)
        restartIn(0, master.wrapOvershoot, master.wrapStep);
    const uint32_t masterStep = master.phaseStep();
    const uint32_t lag = sameSample ? 0 : 1;
    uint32_t masterPhase = master.phaseNow(); // before the master's sample next
    for (uint32_t next = 0; masterStep > 0;) {
        const uint32_t toWrap = samplesToWrap(masterPhase, masterStep);
        const uint32_t wrapSample = next + toWrap - 1;
        if (wrapSample + lag >= static_cast<uint32_t>(n))
            break;
        masterPhase = masterPhase + toWrap * masterStep - (kPhaseMask + 1);
        restartIn(static_cast<int>(wrapSample + lag), int64_t{masterPhase}, int64_t{masterStep});
        next = wrapSample + 1;
    }
    if (from < n) {
        const uint32_t phase = phaseNow();
        steady.noiseRegister = noiseRegister;
        if (out != nullptr)
            renderStretch(steady, out + from, n - from, phase, step);
        advancePhaseBy(phase, step, n - from);
    }
}

// Moves the phase n samples on with the bookkeeping of n advancePhase calls: one noise clock per
// wrap, and the flag, overshoot and step of the last wrap.
void COscillator::advancePhaseBy(uint32_t phase, uint32_t step, int n) {
    const uint64_t total = uint64_t{phase} + uint64_t{step} * static_cast<uint64_t>(n);
    const uint64_t wraps = total >> kPhaseBits;
    const auto end = static_cast<uint32_t>(total & kPhaseMask);
    phaseIndex = static_cast<int32_t>(end >> kFractionBits);
    phaseFraction = static_cast<int32_t>(end & 0xFFFF);
    if (wraps == 0) {
        wrapped = false;
        return;
    }
    for (uint64_t w = 0; w < wraps; ++w)
        noiseRegister = noise_register::clock(noiseRegister);
    // The last wrap came with the first sample whose phase sum reached wraps periods.
    const uint64_t periods = wraps << kPhaseBits;
    const uint64_t samples = (periods - phase + step - 1) / step;
    wrapped = samples == static_cast<uint64_t>(n);
    wrapOvershoot = static_cast<int32_t>(uint64_t{phase} + samples * step - periods);
    wrapStep = step;
}

// The arrays of one oscillator over a run: its 12.16 step and wavetable (as the offset of its
// pair from the first) of every sample, its pulse width's offset and DC, its phase before every
// sample and after the last, whether the sample wrapped, and how many did.
struct COscillator::RunScratch {
    uint32_t step[kMaxRun];
    int32_t band[kMaxRun];
    int32_t offset[kMaxRun];
    float dc[kMaxRun];
    uint32_t phase[kMaxRun + 1];
    uint8_t wrapped[kMaxRun];
    int wraps;
};

// Each sample's step and wavetable from its pitch, as setPitch takes them, and its pulse
// width's offset and DC, as setPulseWidth. False when a step reaches a whole period, which
// renders sample by sample.
bool COscillator::takeRunSteps(const RunInput& input, RunScratch& a, int n,
                               const RunScratch* samePitch) const {
    bool fits = true;
    if (samePitch != nullptr)
        copyRunSteps(*samePitch, a, n);
    else
        fits = takePitchSteps(input, a, n);
    if (input.pulseWidth != nullptr && wave == kPulse) {
        for (int k = 0; k < n; ++k) {
            const int32_t w = input.pulseWidth[k];
            const int s = (w < 0 ? 0 : (w > 65535 ? 65535 : w)) >> 4;
            a.offset[k] = fixed->pulseOffsetTable[s];
            a.dc[k] = fixed->pulseDcTable[s];
        }
    }
    return fits;
}

// The steps and wavetables of an oscillator at the same pitches and tables (which fit).
void COscillator::copyRunSteps(const RunScratch& same, RunScratch& a, int n) {
    std::memcpy(a.step, same.step, sizeof a.step[0] * static_cast<size_t>(n));
    std::memcpy(a.band, same.band, sizeof a.band[0] * static_cast<size_t>(n));
}

bool COscillator::takePitchSteps(const RunInput& input, RunScratch& a, int n) const {
    const int32_t* pitch = input.pitch;
    int32_t last = -1;
    uint32_t step = 0;
    int32_t band = 0;
    uint32_t steps = 0; // every step or'ed: at least a period where its top bits are set
    auto take = [&](int k) {
        last = pitch[k];
        const int32_t c = SynthTables::clampedPitch(last);
        step = tables->pitchPhaseStep[c];
        band = tables->pitchWaveOffset[c];
        steps |= step;
        a.step[k] = step;
        a.band[k] = band;
    };
    // Four samples at a time: where all four keep the pitch before them, their step and table
    // are those of that sample.
    take(0);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pitch + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, _mm_set1_epi32(last))) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a.step + k),
                             _mm_set1_epi32(static_cast<int32_t>(step)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a.band + k), _mm_set1_epi32(band));
            continue;
        }
        for (int l = 0; l < 4; ++l)
            take(k + l);
    }
    for (; k < n; ++k)
        take(k);
    return steps >> kPhaseBits == 0;
}

namespace {

// The run of an oscillator that neither follows nor is followed, in one pass four samples at a
// time: each sample's step and wavetable from its pitch as setPitch takes them (looked up only
// where the pitch moves), its phase from the run's first phase and the steps before it, and its
// wave. Returns the first phase plus every step; steps gets every step or'ed, last the last
// sample's step, moves the number of samples whose pitch differs from the one before. With every
// step below a period, the sum's whole periods are the wraps, at most one per sample.
template <typename Wave>
uint64_t runOverSteps(const SynthTables& tables, const int32_t* pitch, uint32_t phase,
                      const Wave& wave, float* out, int n, uint32_t& steps, uint32_t& last,
                      int& moves) {
    int32_t held = pitch[0];
    uint32_t step = 0;
    int32_t band = 0;
    steps = 0;
    moves = -1;
    auto take = [&](int32_t p) {
        held = p;
        const int32_t c = SynthTables::clampedPitch(p);
        step = tables.pitchPhaseStep[c];
        band = tables.pitchWaveOffset[c];
        steps |= step;
        ++moves;
    };
    take(held);
    uint64_t total = phase;
    // Four samples at the held pitch: their wavetables, the steps before each and their sum.
    __m128i bands;
    __m128i before;
    uint32_t four;
    auto hold = [&] {
        bands = _mm_set1_epi32(band);
        before = _mm_setr_epi32(0, static_cast<int32_t>(step), static_cast<int32_t>(2 * step),
                                static_cast<int32_t>(3 * step));
        four = 4 * step;
    };
    hold();
    const __m128i phaseMask = _mm_set1_epi32(static_cast<int32_t>(kPhaseMask));
    const __m128i fractionMask = _mm_set1_epi32(0xFFFF);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i pitches = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pitch + k));
        const bool moves =
            _mm_movemask_epi8(_mm_cmpeq_epi32(pitches, _mm_set1_epi32(held))) != 0xFFFF;
        if (moves) {
            alignas(16) int32_t laneBand[4];
            alignas(16) uint32_t laneBefore[4];
            uint32_t sum = 0;
            for (int l = 0; l < 4; ++l) {
                if (pitch[k + l] != held)
                    take(pitch[k + l]);
                laneBand[l] = band;
                laneBefore[l] = sum;
                sum += step;
            }
            const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(laneBand));
            const __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(laneBefore));
            const __m128i p = _mm_and_si128(
                _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(total)), s), phaseMask);
            _mm_storeu_ps(out + k, wave(b, _mm_srli_epi32(p, COscillator::kFractionBits),
                                        _mm_and_si128(p, fractionMask)));
            total += sum;
            hold();
            continue;
        }
        const __m128i p = _mm_and_si128(
            _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(total)), before), phaseMask);
        _mm_storeu_ps(out + k, wave(bands, _mm_srli_epi32(p, COscillator::kFractionBits),
                                    _mm_and_si128(p, fractionMask)));
        total += four;
    }
    for (; k < n; ++k) {
        if (pitch[k] != held)
            take(pitch[k]);
        const auto p = static_cast<uint32_t>(total) & kPhaseMask;
        out[k] = wave(band, static_cast<int32_t>(p >> COscillator::kFractionBits),
                      static_cast<int32_t>(p & 0xFFFF));
        total += step;
    }
    last = step;
    return total;
}

// runOverSteps for a wave nobody hears: only the sum of the steps, each stretch of one pitch
// adding its length times its step.
uint64_t sumOverSteps(const SynthTables& tables, const int32_t* pitch, uint32_t phase, int n,
                      uint32_t& steps, uint32_t& last, int& moves) {
    int32_t held = pitch[0];
    __m128i heldLanes;
    uint32_t step = 0;
    steps = 0;
    moves = -1;
    auto take = [&](int32_t p) {
        held = p;
        heldLanes = _mm_set1_epi32(p);
        const int32_t c = SynthTables::clampedPitch(p);
        step = tables.pitchPhaseStep[c];
        steps |= step;
        ++moves;
    };
    take(held);
    uint64_t total = phase;
    int k = 0;
    while (k + 4 <= n) {
        if (pitch[k] != held)
            take(pitch[k]);
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pitch + k)), heldLanes)));
        // Most groups hold: a branch on it keeps their advance off the compare's latency.
        if (same == 0xF) {
            total += uint64_t{step} * 4;
            k += 4;
            continue;
        }
        const int h = __builtin_ctz(static_cast<unsigned>(~same)); // at least 1: pitch[k] is held
        total += uint64_t{step} * static_cast<uint32_t>(h);
        k += h;
    }
    for (; k < n; ++k) {
        if (pitch[k] != held)
            take(pitch[k]);
        total += step;
    }
    last = step;
    return total;
}

} // namespace

// runOverSteps with the oscillator's wave (a pulse at its width), four samples at a time.
uint64_t COscillator::renderMovingWave(const int32_t* pitch, uint32_t phase, float* out, int n,
                                       uint32_t& steps, uint32_t& last, int& moves) const {
    const float* saws = tables->sawTables[0];
    switch (wave) {
    case kPulse:
        return runOverSteps(*tables, pitch, phase, CPulseBands{saws, pulseOffset, pulseDc}, out, n,
                            steps, last, moves);
    case kTri:
        return runOverSteps(*tables, pitch, phase, CTriBands{tables->parabolaTables[0]}, out, n,
                            steps, last, moves);
    case kSine:
        return runOverSteps(*tables, pitch, phase, CSineBands{{fixed->sine65536}}, out, n, steps,
                            last, moves);
    default:
        return runOverSteps(*tables, pitch, phase, CSawBands{saws}, out, n, steps, last, moves);
    }
}

// Where a run of an oscillator that neither follows nor is followed leaves it, as
// advanceOverRun gives it (its phase after the last sample, its wraps, the last sample's step
// and wrap), and its wave into out unless that is null. False when a step reaches a whole
// period, as takeRunSteps; out then holds nothing of use.
bool COscillator::stepOverRun(const RunInput& input, RunScratch& a, float* out, int n) {
    const uint32_t phase = phaseNow();
    uint32_t steps = 0;
    uint32_t last = 0;
    int moves = 0;
    uint64_t total = 0;
    if (out == nullptr) {
        total = sumOverSteps(*tables, input.pitch, phase, n, steps, last, moves);
    } else if (recentMoves * kStretchPerMove <= n) {
        const float* table = wave == kTri
                                 ? tables->parabolaTables[0]
                                 : (wave == kSine ? fixed->sine65536 : tables->sawTables[0]);
        const SteppedWave run = {
            {wave, table, pulseOffset, pulseDc}, tables->pitchPhaseStep, tables->pitchWaveOffset};
        total = renderSteppedWave(run, input.pitch, out, n, phase, steps, last, moves);
    } else {
        total = renderMovingWave(input.pitch, phase, out, n, steps, last, moves);
    }
    recentMoves = moves;
    a.step[n - 1] = last;
    a.phase[n] = static_cast<uint32_t>(total & kPhaseMask);
    a.wrapped[n - 1] =
        static_cast<uint8_t>((total >> kPhaseBits) != ((total - last) >> kPhaseBits));
    a.wraps = static_cast<int>(total >> kPhaseBits);
    return steps >> kPhaseBits == 0;
}

namespace {

// Wraps of four samples (lanes set where the phase after a sample lies below the phase before
// it) as one byte per sample at out and a 4-bit mask.
inline int storeWraps(__m128i wrapLanes, uint8_t* out) {
    const __m128i words = _mm_packs_epi32(wrapLanes, wrapLanes);
    const __m128i bytes = _mm_packs_epi16(words, words);
    const auto four = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)) & 0x01010101u;
    std::memcpy(out, &four, sizeof four);
    return _mm_movemask_ps(_mm_castsi128_ps(wrapLanes));
}

constexpr int kWrapsOfMask[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

} // namespace

// The phase of every sample of a run that follows no link: each sample adds its step within one
// period, which is advancePhase's fraction carry and index step in one sum, so the phases are
// the prefix sums of the steps modulo a period; four at a time, then one at a time. A sample
// wraps where its phase after lies below the phase before.
void COscillator::advanceOverRun(RunScratch& a, int n) const {
    auto p = static_cast<uint32_t>((phaseIndex << kFractionBits) | phaseFraction);
    const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(kPhaseMask));
    __m128i sum = _mm_set1_epi32(static_cast<int32_t>(p)); // unmasked, modulo 2^32
    __m128i before = _mm_set1_epi32(static_cast<int32_t>(p));
    a.phase[0] = p;
    int wraps = 0; // a local: the byte stores could alias a's members
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i steps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.step + k));
        steps = _mm_add_epi32(steps, _mm_slli_si128(steps, 4));
        steps = _mm_add_epi32(steps, _mm_slli_si128(steps, 8));
        const __m128i after = _mm_add_epi32(_mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 3, 3, 3)), steps);
        sum = after;
        const __m128i phases = _mm_and_si128(after, mask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a.phase + k + 1), phases);
        // The phases before the four samples: the last one of the previous four, then these.
        const __m128i previous =
            _mm_or_si128(_mm_slli_si128(phases, 4), _mm_srli_si128(before, 12));
        before = phases;
        wraps += kWrapsOfMask[storeWraps(_mm_cmplt_epi32(phases, previous), a.wrapped + k)];
    }
    p = a.phase[k];
    for (; k < n; ++k) {
        const uint32_t next = p + a.step[k];
        const auto wrapped = static_cast<uint8_t>(next >> kPhaseBits);
        a.wrapped[k] = wrapped;
        wraps += wrapped;
        p = next & kPhaseMask;
        a.phase[k + 1] = p;
    }
    a.wraps = wraps;
}

// The phase of every sample of a run that follows master (whose arrays are m): a sample in
// which the master has wrapped restarts as restartFrom does. The master renders before this
// oscillator in each sample (sameSample) or after it, when this sees its wrap of the sample
// before.
void COscillator::followOverRun(const COscillator& master, const RunScratch& m, bool sameSample,
                                RunScratch& a, int n) const {
    auto p = static_cast<uint32_t>((phaseIndex << kFractionBits) | phaseFraction);
    int wraps = 0;
    // Sample k, the master's wrap it sees given.
    auto one = [&](int k, bool masterWrapped, int64_t overshoot, int64_t masterStep) {
        a.phase[k] = p;
        if (masterWrapped) {
            int64_t restarted = 0;
            if (masterStep > 0)
                restarted = overshoot * int64_t{a.step[k]} / masterStep;
            p = static_cast<uint32_t>(restarted & kPhaseMask);
            a.wrapped[k] = 0;
        } else {
            const uint32_t next = p + a.step[k];
            const auto wrapped = static_cast<uint8_t>(next >> kPhaseBits);
            a.wrapped[k] = wrapped;
            wraps += wrapped;
            p = next & kPhaseMask;
        }
    };
    // The master's wrap of sample k - lag: in the same sample, or in the one before.
    const int lag = sameSample ? 0 : 1;
    auto seen = [&](int k) {
        one(k, m.wrapped[k - lag] != 0, m.phase[k + 1 - lag], m.step[k - lag]);
    };
    int k = 0;
    if (!sameSample && n > 0) {
        one(0, master.wrapped, master.wrapOvershoot, master.wrapStep);
        k = 1;
    }
    // Four samples in which the master's wraps restart none: the prefix sums of their steps, as
    // advanceOverRun takes them; the rare four with a restart one at a time.
    const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(kPhaseMask));
    for (; k + 4 <= n; k += 4) {
        uint32_t masterWraps = 0;
        std::memcpy(&masterWraps, m.wrapped + k - lag, sizeof masterWraps);
        if (masterWraps != 0) {
            for (int l = 0; l < 4; ++l)
                seen(k + l);
            continue;
        }
        a.phase[k] = p;
        __m128i steps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.step + k));
        steps = _mm_add_epi32(steps, _mm_slli_si128(steps, 4));
        steps = _mm_add_epi32(steps, _mm_slli_si128(steps, 8));
        const __m128i from = _mm_set1_epi32(static_cast<int32_t>(p));
        const __m128i phases = _mm_and_si128(_mm_add_epi32(from, steps), mask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a.phase + k + 1), phases);
        // The phases before the four samples: p, then the first three after.
        const __m128i previous = _mm_or_si128(_mm_slli_si128(phases, 4), _mm_srli_si128(from, 12));
        wraps += kWrapsOfMask[storeWraps(_mm_cmplt_epi32(phases, previous), a.wrapped + k)];
        p = static_cast<uint32_t>(
            _mm_cvtsi128_si32(_mm_shuffle_epi32(phases, _MM_SHUFFLE(3, 3, 3, 3))));
    }
    for (; k < n; ++k)
        seen(k);
    a.phase[n] = p;
    a.wraps = wraps;
}

// The waves from the run's arrays (none where out is null), the noise clocked at every wrap,
// and the state the last sample leaves.
void COscillator::renderOverRun(const RunInput& input, const RunScratch& a, float* out, int n) {
    const float* saws = tables->sawTables[0];
    uint32_t r = noiseRegister;
    switch (out == nullptr ? -1 : wave) {
    case kSaw:
        renderRunPhases(out, a.phase, n, CSawRun{saws, a.band});
        break;
    case kPulse:
        if (input.pulseWidth != nullptr)
            renderRunPhases(out, a.phase, n, CPulseRun{saws, a.band, a.offset, a.dc});
        else
            renderRunPhases(out, a.phase, n, CSteadyPulseRun{saws, a.band, pulseOffset, pulseDc});
        break;
    case kTri:
        renderRunPhases(out, a.phase, n, CTriRun{tables->parabolaTables[0], a.band});
        break;
    case kSine:
        renderRunPhases(out, a.phase, n, CSineRun{fixed->sine65536});
        break;
    case kNoise:
        for (int k = 0; k < n; ++k) {
            out[k] = fixed->bipolarRamp[noise_register::outputByte(r) * 256];
            r = a.wrapped[k] != 0 ? noise_register::clock(r) : r;
        }
        break;
    default:
        break;
    }
    if (wave != kNoise || out == nullptr)
        for (int w = 0; w < a.wraps; ++w)
            r = noise_register::clock(r);
    noiseRegister = r;
    // Only a wrap in the last sample is seen after the run (the overshoot and step with it).
    wrapped = a.wrapped[n - 1] != 0;
    if (wrapped) {
        wrapOvershoot = static_cast<int32_t>(a.phase[n]);
        wrapStep = a.step[n - 1];
    }
    phaseIndex = static_cast<int32_t>(a.phase[n] >> kFractionBits);
    phaseFraction = static_cast<int32_t>(a.phase[n] & 0xFFFF);
    setPitch(input.pitch[n - 1]);
    if (input.pulseWidth != nullptr)
        setPulseWidth(input.pulseWidth[n - 1]);
}

namespace {
// True when values[k] equals other[0] (kOneValue) or other[k] for every k below n.
template <bool kOneValue> bool sameAs(const int32_t* values, const int32_t* other, int n) {
    const __m128i first = _mm_set1_epi32(other[0]);
    auto differs = [&](int k) {
        const __m128i reference =
            kOneValue ? first : _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + k));
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k)),
                             reference);
    };
    // Sixteen values at a time, their differences or'ed: one test per sixteen.
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m128i any = _mm_or_si128(_mm_or_si128(differs(k), differs(k + 4)),
                                         _mm_or_si128(differs(k + 8), differs(k + 12)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF)
            return false;
    }
    for (; k < n; ++k)
        if (values[k] != other[kOneValue ? 0 : k])
            return false;
    return true;
}
} // namespace

bool sameThroughout(const int32_t* values, int n) {
    return sameAs<true>(values, values, n);
}

bool sameValuesInLanes(const int32_t* a, const int32_t* b, int n) {
    return sameAs<false>(a, b, n);
}

void COscillator::renderGroup(COscillator* group, int count, const RunInput* input,
                              float* const* out, int n) {
    constexpr int kMaxGroup = 3;
    bool arraysFit = n > 0 && count <= kMaxGroup;
    if (!arraysFit) {
        renderGroupSampleBySample(group, count, input, out, n);
        return;
    }
    auto masterOf = [&](int j) { return masterIn(group, count, j); };
    bool followed[kMaxGroup] = {};
    bool onePitch[kMaxGroup] = {}; // at one pitch throughout
    bool holds[kMaxGroup] = {};    // at one pitch and pulse width throughout
    for (int j = 0; j < count; ++j) {
        if (masterOf(j) >= 0)
            followed[masterOf(j)] = true;
        onePitch[j] = sameThroughout(input[j].pitch, n);
        holds[j] = input[j].pulseWidth == nullptr && onePitch[j];
    }
    // A follower nobody follows and its master, both holding, with closed forms of their steps:
    // the master renders as a steady oscillator, the follower in steady stretches between its
    // restarts.
    bool followsSteadily[kMaxGroup] = {};
    bool followedSteadily[kMaxGroup] = {};
    for (int j = 0; j < count; ++j) {
        const int m = masterOf(j);
        if (m < 0 || !holds[j] || !holds[m])
            continue;
        group[j].keepOrSetPitch(input[j].pitch[0]);
        group[m].keepOrSetPitch(input[m].pitch[0]);
        followsSteadily[j] = followedSteadily[m] = steadyMasterIn(group, count, j) == m;
    }
    // An oscillator that follows none and is followed by none or a steady follower, at one pitch
    // throughout, renders the run in one go, a pulse at each sample's width.
    bool steady[kMaxGroup] = {};
    for (int j = 0; j < count; ++j)
        steady[j] = !group[j].followsLink() && (!followed[j] || followedSteadily[j]) &&
                    onePitch[j] && group[j].widthsInOneGo(input[j], out[j] != nullptr);
    // One that neither follows nor is followed renders in one pass over its steps (where it
    // reads no pulse-width array), one nobody hears only sums them; the rest take the arrays.
    bool done[kMaxGroup] = {};
    bool stepped[kMaxGroup] = {};
    RunScratch scratch[kMaxGroup];
    for (int j = 0; j < count && arraysFit; ++j) {
        const int wave = group[j].wave;
        const bool onePass = out[j] == nullptr ||
                             (wave != kNoise && (wave != kPulse || input[j].pulseWidth == nullptr));
        if (steady[j] || followsSteadily[j]) {
            done[j] = true;
        } else if (!followed[j] && !group[j].followsLink() && onePass) {
            arraysFit = group[j].stepOverRun(input[j], scratch[j], out[j], n);
            done[j] = true;
            stepped[j] = true;
        } else {
            // Oscillators handed the same pitches (one array) share their steps.
            const RunScratch* samePitch = nullptr;
            for (int i = 0; i < j; ++i)
                if (!done[i] && input[i].pitch == input[j].pitch &&
                    group[i].tables == group[j].tables)
                    samePitch = &scratch[i];
            arraysFit = group[j].takeRunSteps(input[j], scratch[j], n, samePitch);
        }
    }
    // The phases in an order in which each follower comes after its master; a ring in which
    // every oscillator follows has none, and renders sample by sample.
    for (int pass = 0; pass < count && arraysFit; ++pass) {
        for (int j = 0; j < count; ++j) {
            const COscillator& osc = group[j];
            if (done[j])
                continue;
            if (!osc.followsLink()) {
                osc.advanceOverRun(scratch[j], n);
                done[j] = true;
                continue;
            }
            const int m = masterOf(j);
            if (m >= 0 && done[m]) {
                osc.followOverRun(*osc.link, scratch[m], m < j, scratch[j], n);
                done[j] = true;
            }
        }
    }
    for (int j = 0; j < count && arraysFit; ++j)
        arraysFit = done[j];
    if (!arraysFit) {
        renderGroupSampleBySample(group, count, input, out, n);
        return;
    }
    // The steady followers first, while their masters' state is still that of the run's start.
    for (int j = 0; j < count; ++j)
        if (followsSteadily[j])
            group[j].followSteadyMaster(*group[j].link, masterOf(j) < j, out[j], n);
    for (int j = 0; j < count; ++j) {
        if (steady[j]) {
            group[j].renderSteadyOverRun(input[j], out[j], n);
        } else if (!followsSteadily[j]) {
            group[j].renderOverRun(input[j], scratch[j], stepped[j] ? nullptr : out[j], n);
        }
    }
}

// Whether a run at one pitch renders in one go with its pulse widths: none, or none heard (another
// wave, or no samples), or a pulse whose step at that pitch has a closed form. Sets the pitch.
bool COscillator::widthsInOneGo(const RunInput& input, bool heard) {
    if (input.pulseWidth == nullptr || wave != kPulse || !heard)
        return true;
    setPitch(input.pitch[0]);
    return stepHasClosedForm();
}

// A run at one pitch in one go (none where out is null), a pulse at each sample's width; the
// pulse width after it is the last sample's.
void COscillator::renderSteadyOverRun(const RunInput& input, float* out, int n) {
    keepOrSetPitch(input.pitch[0]);
    if (out == nullptr) {
        moveOn(n);
    } else if (input.pulseWidth != nullptr && wave == kPulse) {
        // widthsInOneGo found the closed form.
        SteadyWave steady = steadyWave();
        steady.pulseWidths = input.pulseWidth;
        renderSteadyWave(steady, out, n, phaseNow(), phaseStep());
        advancePhaseBy(phaseNow(), phaseStep(), n);
    } else {
        renderBlock(out, n);
    }
    if (input.pulseWidth != nullptr)
        setPulseWidth(input.pulseWidth[n - 1]);
}

void COscillator::renderGroupSampleBySample(COscillator* group, int count, const RunInput* input,
                                            float* const* out, int n) {
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < count; ++j)
            if (input[j].pulseWidth != nullptr)
                group[j].setPulseWidth(input[j].pulseWidth[k]);
        for (int j = 0; j < count; ++j) {
            group[j].setPitch(input[j].pitch[k]);
            const float sample = group[j].render();
            if (out[j] != nullptr)
                out[j][k] = sample;
        }
    }
}
