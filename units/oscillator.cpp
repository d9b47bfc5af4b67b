#include "units/oscillator.h"

#include <emmintrin.h>

COscillator::COscillator() : fixed(&SynthFixedTables::instance()) {
    setTables(nullptr);
    setPulseWidth(pulseWidth);
}

void COscillator::setTables(const SynthTables* set) {
    tables = set != nullptr ? set : &SynthTables::forRate(SynthTables::kDefaultRate);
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

void COscillator::setPulseWidth(int width) {
    pulseWidth = width < 0 ? 0 : (width > 65535 ? 65535 : width);
    const int s = pulseWidth >> 4;
    pulseOffset = fixed->pulseOffsetTable[s];
    pulseDc = fixed->pulseDcTable[s];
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

// The interpolated waves for four phases at once: lane by lane the same single-precision
// operations, in the same order, as COscillator's sawAt, pulseAt, triAt and sineAt.
struct CInterpolation {
    __m128i i;
    __m128i i1;
    __m128 w;
    __m128 wInv;

    CInterpolation(__m128i index, __m128i fraction)
        : i(index), i1(_mm_and_si128(_mm_add_epi32(index, _mm_set1_epi32(1)), waveMask())),
          w(_mm_mul_ps(_mm_cvtepi32_ps(fraction), _mm_set1_ps(COscillator::kFractionWeight))),
          wInv(_mm_sub_ps(_mm_set1_ps(1.0f), w)) {}

    static __m128i waveMask() { return _mm_set1_epi32(SynthTables::kWaveMask); }
    static __m128i offset(__m128i index, int32_t o) {
        return _mm_and_si128(_mm_add_epi32(index, _mm_set1_epi32(o)), waveMask());
    }
    __m128 mix(__m128 at0, __m128 at1) const {
        return _mm_add_ps(_mm_mul_ps(wInv, at0), _mm_mul_ps(w, at1));
    }
};

struct CSawWave {
    const float* s;
    float operator()(int32_t i, int32_t u) const { return COscillator::sawAt(s, i, u); }
    __m128 operator()(__m128i i, __m128i u) const {
        const CInterpolation at(i, u);
        return at.mix(gather(s, at.i), gather(s, at.i1));
    }
};

struct CPulseWave {
    const float* s;
    int32_t o;
    float dc;
    float operator()(int32_t i, int32_t u) const { return COscillator::pulseAt(s, o, dc, i, u); }
    __m128 operator()(__m128i i, __m128i u) const {
        const CInterpolation at(i, u);
        const __m128 d0 = _mm_sub_ps(gather(s, at.i), gather(s, CInterpolation::offset(at.i, o)));
        const __m128 d1 = _mm_sub_ps(gather(s, at.i1), gather(s, CInterpolation::offset(at.i1, o)));
        return _mm_add_ps(at.mix(d0, d1), _mm_set1_ps(dc));
    }
};

struct CTriWave {
    const float* p;
    float operator()(int32_t i, int32_t u) const { return COscillator::triAt(p, i, u); }
    __m128 operator()(__m128i i, __m128i u) const {
        constexpr int32_t kHalf = SynthTables::kWaveSize / 2;
        const CInterpolation at(i, u);
        const __m128 e0 =
            _mm_sub_ps(gather(p, at.i), gather(p, CInterpolation::offset(at.i, kHalf)));
        const __m128 e1 =
            _mm_sub_ps(gather(p, at.i1), gather(p, CInterpolation::offset(at.i1, kHalf)));
        return _mm_mul_ps(at.mix(e0, e1), _mm_set1_ps(0.5f));
    }
};

struct CSineWave {
    const float* s;
    float operator()(int32_t i, int32_t u) const { return COscillator::sineAt(s, i, u); }
    __m128 operator()(__m128i i, __m128i u) const {
        const CInterpolation at(i, u);
        const __m128i j = _mm_add_epi32(_mm_slli_epi32(i, 4), _mm_srli_epi32(u, 12));
        const __m128i j1 = _mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(1)),
                                         _mm_set1_epi32(SynthFixedTables::kFineSize - 1));
        return at.mix(gather(s, j), gather(s, j1));
    }
};

// out[k] = wave(step, fraction) at the k-th phase from phase on; four phases at a time, then
// one at a time for the rest.
template <typename Wave>
void renderPhases(float* out, int n, uint32_t phase, uint32_t step, const Wave& wave) {
    const __m128i phaseMask = _mm_set1_epi32(static_cast<int32_t>(kPhaseMask));
    const __m128i fractionMask = _mm_set1_epi32(0xFFFF);
    const __m128i fourSteps = _mm_set1_epi32(static_cast<int32_t>(step * 4));
    __m128i p = _mm_setr_epi32(static_cast<int32_t>(phase), static_cast<int32_t>(phase + step),
                               static_cast<int32_t>(phase + 2 * step),
                               static_cast<int32_t>(phase + 3 * step));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i masked = _mm_and_si128(p, phaseMask);
        const __m128i index = _mm_srli_epi32(masked, COscillator::kFractionBits);
        const __m128i fraction = _mm_and_si128(masked, fractionMask);
        _mm_storeu_ps(out + k, wave(index, fraction));
        p = _mm_add_epi32(p, fourSteps);
    }
    for (; k < n; ++k) {
        const uint32_t q = (phase + static_cast<uint32_t>(k) * step) & kPhaseMask;
        out[k] = wave(static_cast<int32_t>(q >> COscillator::kFractionBits),
                      static_cast<int32_t>(q & 0xFFFF));
    }
}

} // namespace

void COscillator::renderBlock(float* out, int n) {
    if (n <= 0)
        return;
    const auto phase = static_cast<uint32_t>((phaseIndex << kFractionBits) | phaseFraction);
    const auto step = static_cast<uint32_t>((int64_t{increment} << kFractionBits) + incrementFraction);
    // The closed form needs a step below one period (at most one wrap per sample) that carries
    // into the table step at most once; the noise wave changes at wraps. Otherwise: sample by
    // sample.
    const bool closedForm = increment >= 0 && incrementFraction >= 0 &&
                            incrementFraction <= 0xFFFF && step <= kPhaseMask && wave != kNoise;
    if (!closedForm) {
        for (int k = 0; k < n; ++k)
            out[k] = render();
        return;
    }
    switch (wave) {
    case kSaw:
        renderPhases(out, n, phase, step, CSawWave{sawTable});
        break;
    case kPulse:
        renderPhases(out, n, phase, step, CPulseWave{sawTable, pulseOffset, pulseDc});
        break;
    case kTri:
        renderPhases(out, n, phase, step, CTriWave{parabolaTable});
        break;
    default:
        renderPhases(out, n, phase, step, CSineWave{fixed->sine65536});
        break;
    }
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
