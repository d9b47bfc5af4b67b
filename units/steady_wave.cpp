#include "units/steady_wave.h"

#include <emmintrin.h>

#include "units/oscillator.h"

// Each lane width's CLanes: the run's scaled phases in vector lanes (for the fraction weights and
// the test for a table's last value), and the table reads addressed from the scalar phase, one
// 64-bit read per lane for a value and its successor. Lane by lane, the float operations are
// those of the one-sample reads, in the same order.
namespace {

// The table steps of kCount lanes: q[l] = (p + l * s) >> shift.
template <int kCount> struct CLaneSteps {
    uint32_t q[kCount];

    CLaneSteps(uint32_t p, uint32_t s, int shift) {
        for (uint32_t& lane : q) {
            lane = p >> shift;
            p += s;
        }
    }
};

struct CFourLanes {
    static constexpr int kCount = 4;
    using Floats = __m128;
    using Phases = __m128i;
    struct Pairs {
        Floats at, next; // lane by lane, a table value and its successor
    };

    static Phases phases(uint32_t p, uint32_t s) {
        return _mm_setr_epi32(static_cast<int32_t>(p), static_cast<int32_t>(p + s),
                              static_cast<int32_t>(p + 2 * s), static_cast<int32_t>(p + 3 * s));
    }
    static Phases add(Phases x, uint32_t by) {
        return _mm_add_epi32(x, _mm_set1_epi32(static_cast<int32_t>(by)));
    }
    // Whether a lane's top 32 - shift bits are all ones: its read is a table's last value.
    static bool anyAtLast(Phases x, int shift) {
        const __m128i top = _mm_srai_epi32(x, shift);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(top, _mm_set1_epi32(-1))) != 0;
    }
    static Floats fractions(Phases x) {
        return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(x, 4), _mm_set1_epi32(0xFFFF)));
    }
    static Floats splat(float v) { return _mm_set1_ps(v); }
    static void store(float* out, Floats v) { _mm_storeu_ps(out, v); }

    // table[a], table[a + 1], table[b], table[b + 1].
    static __m128 pairsAt(const float* table, uint32_t a, uint32_t b) {
        const __m128 low =
            _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + a));
        return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(table + b));
    }
    // Lane l: at = table[q], next = table[q + 1] for q = (p + l * s) >> shift.
    static Pairs pairs(const float* table, uint32_t p, uint32_t s, int shift) {
        const CLaneSteps<kCount> steps(p, s, shift);
        const uint32_t* q = steps.q;
        const __m128 p01 = pairsAt(table, q[0], q[1]);
        const __m128 p23 = pairsAt(table, q[2], q[3]);
        return {_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)),
                _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1))};
    }
};

namespace four_lanes {
using CLanes = CFourLanes;
#include "units/steady_wave_lanes.inc"
} // namespace four_lanes

} // namespace

// Where the loader picks a function by CPU (ELF with ifunc), eight lanes with AVX2.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && !defined(__clang__)
#define TAVORN_EIGHT_LANES 1
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")
namespace {

struct CEightLanes {
    static constexpr int kCount = 8;
    using Floats = __m256;
    using Phases = __m256i;
    struct Pairs {
        Floats at, next; // lane by lane, a table value and its successor
    };

    static Phases phases(uint32_t p, uint32_t s) {
        const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        return _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<int32_t>(p)),
            _mm256_mullo_epi32(steps, _mm256_set1_epi32(static_cast<int32_t>(s))));
    }
    static Phases add(Phases x, uint32_t by) {
        return _mm256_add_epi32(x, _mm256_set1_epi32(static_cast<int32_t>(by)));
    }
    static bool anyAtLast(Phases x, int shift) {
        const __m256i top = _mm256_srai_epi32(x, shift);
        return _mm256_movemask_epi8(_mm256_cmpeq_epi32(top, _mm256_set1_epi32(-1))) != 0;
    }
    static Floats fractions(Phases x) {
        return _mm256_cvtepi32_ps(
            _mm256_and_si256(_mm256_srli_epi32(x, 4), _mm256_set1_epi32(0xFFFF)));
    }
    static Floats splat(float v) { return _mm256_set1_ps(v); }
    static void store(float* out, Floats v) { _mm256_storeu_ps(out, v); }

    // Four lanes' pairs per half: the halves' shuffles pick lanes 0-3 and 4-7.
    static Pairs pairs(const float* table, uint32_t p, uint32_t s, int shift) {
        const CLaneSteps<kCount> steps(p, s, shift);
        const uint32_t* q = steps.q;
        const __m128 p01 = CFourLanes::pairsAt(table, q[0], q[1]);
        const __m128 p23 = CFourLanes::pairsAt(table, q[2], q[3]);
        const __m128 p45 = CFourLanes::pairsAt(table, q[4], q[5]);
        const __m128 p67 = CFourLanes::pairsAt(table, q[6], q[7]);
        const __m256 low = _mm256_insertf128_ps(_mm256_castps128_ps256(p01), p45, 1);
        const __m256 high = _mm256_insertf128_ps(_mm256_castps128_ps256(p23), p67, 1);
        return {_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)),
                _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))};
    }
};

namespace eight_lanes {
using CLanes = CEightLanes;
#include "units/steady_wave_lanes.inc"
} // namespace eight_lanes

} // namespace
#pragma GCC pop_options

namespace {
using RenderFunction = void (*)(const SteadyWave&, float*, int, uint32_t, uint32_t);
// The resolver runs while the loader relocates, before the constructors and before a
// sanitizer's runtime is up: nothing in it may be instrumented.
#define TAVORN_RESOLVER __attribute__((no_sanitize("address", "thread", "undefined")))
TAVORN_RESOLVER bool hasAvx2() {
    __builtin_cpu_init(); // a resolver runs before the constructors that would do it
    return __builtin_cpu_supports("avx2");
}
} // namespace

extern "C" {
TAVORN_RESOLVER static RenderFunction resolveSteadyWave() {
    return hasAvx2() ? eight_lanes::render : four_lanes::render;
}
}

void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step)
    __attribute__((ifunc("resolveSteadyWave")));

#else

void renderSteadyWave(const SteadyWave& wave, float* out, int n, uint32_t phase, uint32_t step) {
    four_lanes::render(wave, out, n, phase, step);
}

#endif

bool steadyWaveHasLanes(int lanes) {
#ifdef TAVORN_EIGHT_LANES
    if (lanes == 8)
        return hasAvx2();
#endif
    return lanes == 4;
}

void renderSteadyWaveInLanes(int lanes, const SteadyWave& wave, float* out, int n, uint32_t phase,
                             uint32_t step) {
#ifdef TAVORN_EIGHT_LANES
    if (lanes == 8) {
        eight_lanes::render(wave, out, n, phase, step);
        return;
    }
#endif
    (void)lanes;
    four_lanes::render(wave, out, n, phase, step);
}
