#include "units/oscillator.h"

#include <emmintrin.h>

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

void COscillator::setPitch(int cents) {
    const int c = cents < 0 ? 0 : (cents > SynthTables::kMaxPitch ? SynthTables::kMaxPitch : cents);
    pitch = c;
    increment = tables->pitchIncrement[c];
    incrementFraction = tables->pitchIncrementFraction[c];
    const int n = tables->bandTableIndex[tables->pitchBandKey[c]];
    sawTable = tables->sawTables[n];
    parabolaTable = tables->parabolaTables[n];
}

void COscillator::setWave(int value) {
    wave = value < kSaw ? kSaw : (value > kNoise ? kNoise : value);
}

void COscillator::restartFrom(const COscillator& master) {
    // The master wrapped overshoot/step of a sample before the next sample; this oscillator
    // restarted at that instant and has since covered the same share of its own step.
    const int64_t ownStep = (static_cast<int64_t>(increment) << kFractionBits) + incrementFraction;
    int64_t restarted = 0;
    if (master.wrapStep > 0)
        restarted = static_cast<int64_t>(master.wrapOvershoot) * ownStep / master.wrapStep;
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

// Four table reads at once: out lane l = table[index lane l].
inline __m128 gather(const float* table, __m128i index) {
    alignas(16) int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), index);
    return _mm_setr_ps(table[k[0]], table[k[1]], table[k[2]], table[k[3]]);
}

// Lane by lane, at = table[index] and next = table[(index + 1) & mask], for a table of mask + 1
// values. Unless a lane sits at the last value, each pair lies side by side and comes in one
// 64-bit read.
struct CTablePairs {
    __m128 at;
    __m128 next;

    CTablePairs(const float* table, __m128i index, int32_t mask) {
        const __m128i masks = _mm_set1_epi32(mask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(index, masks)) != 0) {
            at = gather(table, index);
            next = gather(table, _mm_and_si128(_mm_add_epi32(index, _mm_set1_epi32(1)), masks));
            return;
        }
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), index);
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
    // The table pair at step i and at step i + o, both within one period.
    static CTablePairs waveAt(const float* table, __m128i i, int32_t o = 0) {
        const __m128i mask = _mm_set1_epi32(SynthTables::kWaveMask);
        return {table, _mm_and_si128(_mm_add_epi32(i, _mm_set1_epi32(o)), mask),
                SynthTables::kWaveMask};
    }
};

struct CSawWave {
    const float* s;
    float operator()(int32_t i, int32_t u) const { return COscillator::sawAt(s, i, u); }
    __m128 operator()(__m128i i, __m128i u) const {
        const CTablePairs v = CInterpolation::waveAt(s, i);
        return CInterpolation(u).mix(v.at, v.next);
    }
};

struct CPulseWave {
    const float* s;
    int32_t o;
    float dc;
    float operator()(int32_t i, int32_t u) const { return COscillator::pulseAt(s, o, dc, i, u); }
    __m128 operator()(__m128i i, __m128i u) const {
        const CTablePairs v = CInterpolation::waveAt(s, i);
        const CTablePairs shifted = CInterpolation::waveAt(s, i, o);
        const __m128 d0 = _mm_sub_ps(v.at, shifted.at);
        const __m128 d1 = _mm_sub_ps(v.next, shifted.next);
        return _mm_add_ps(CInterpolation(u).mix(d0, d1), _mm_set1_ps(dc));
    }
};

struct CTriWave {
    const float* p;
    float operator()(int32_t i, int32_t u) const { return COscillator::triAt(p, i, u); }
    __m128 operator()(__m128i i, __m128i u) const {
        const CTablePairs v = CInterpolation::waveAt(p, i);
        const CTablePairs opposite = CInterpolation::waveAt(p, i, SynthTables::kWaveSize / 2);
        const __m128 e0 = _mm_sub_ps(v.at, opposite.at);
        const __m128 e1 = _mm_sub_ps(v.next, opposite.next);
        return _mm_mul_ps(CInterpolation(u).mix(e0, e1), _mm_set1_ps(0.5f));
    }
};

struct CSineWave {
    const float* s;
    float operator()(int32_t i, int32_t u) const { return COscillator::sineAt(s, i, u); }
    __m128 operator()(__m128i i, __m128i u) const {
        const __m128i j = _mm_add_epi32(_mm_slli_epi32(i, 4), _mm_srli_epi32(u, 12));
        const CTablePairs v(s, j, SynthFixedTables::kFineSize - 1);
        return CInterpolation(u).mix(v.at, v.next);
    }
};

} // namespace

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
    renderSteadyWave(steady, out, n, phase, step);
    advancePhaseBy(phase, step, n);
}

bool COscillator::steadyRun(SteadyWave& steady, uint32_t& phase, uint32_t& step) const {
    phase = static_cast<uint32_t>((phaseIndex << kFractionBits) | phaseFraction);
    step = static_cast<uint32_t>((int64_t{increment} << kFractionBits) + incrementFraction);
    // The closed form needs a step below one period (at most one wrap per sample) that carries
    // into the table step at most once; the noise wave changes at wraps. Otherwise: sample by
    // sample, as is an oscillator following its link.
    const bool closedForm = !followsLink() && increment >= 0 && incrementFraction >= 0 &&
                            incrementFraction <= 0xFFFF && step <= kPhaseMask && wave != kNoise;
    if (!closedForm)
        return false;
    const float* table =
        wave == kTri ? parabolaTable : (wave == kSine ? fixed->sine65536 : sawTable);
    steady = {wave, table, pulseOffset, pulseDc};
    return true;
}

void COscillator::finishSteadyRun(int n) {
    if (n <= 0)
        return;
    const auto phase = static_cast<uint32_t>((phaseIndex << kFractionBits) | phaseFraction);
    const auto step =
        static_cast<uint32_t>((int64_t{increment} << kFractionBits) + incrementFraction);
    advancePhaseBy(phase, step, n);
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
