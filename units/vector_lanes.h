// Vector lanes for loops written once for several widths: CFourLanes (SSE2) everywhere and, in
// x86 builds with GCC (TAVORN_EIGHT_LANES), CEightLanes (AVX2), for code that runs only where
// cpuHasAvx2() and that is compiled under #pragma GCC target("avx2"). The loader picks the
// variant where it can (ELF with ifunc: TAVORN_LOADER_PICKS), else the binary picks it once as
// it loads. The float operations of a lane are the scalar ones: callers write them with the
// vector operators.
#pragma once

#include <cstdint>

#include <emmintrin.h>

// The steps of kCount lanes of a 32-bit phase: q[l] = (p + l * s) >> shift, from the scalar
// phase, for table reads addressed per lane.
template <int kCount> struct CLaneSteps {
    uint32_t q[kCount];

    CLaneSteps(uint32_t p, uint32_t s, int shift) {
        for (uint32_t& lane : q) {
            lane = p >> shift;
            p += s;
        }
    }
};

// The exponent bits of a float, all ones for infinity and NaN.
inline constexpr uint32_t kLaneExponentBits = 0x7F800000u;

struct CFourLanes {
    static constexpr int kCount = 4;
    using Floats = __m128;
    using Phases = __m128i;
    struct Pairs {
        Floats at, next; // lane by lane, a table value and its successor
    };

    static Floats splat(float v) { return _mm_set1_ps(v); }
    // The lanes from values in registers (a load would wait for their stores to reach it).
    static Floats ofEach(const float (&v)[kCount]) { return _mm_setr_ps(v[0], v[1], v[2], v[3]); }
    static Floats load(const float* in) { return _mm_loadu_ps(in); }
    static void store(float* out, Floats v) { _mm_storeu_ps(out, v); }
    // x > lo ? x : lo and x < hi ? x : hi, lane by lane.
    static Floats max(Floats x, Floats lo) { return _mm_max_ps(x, lo); }
    static Floats min(Floats x, Floats hi) { return _mm_min_ps(x, hi); }
    // 0 for a lane that is not finite, by its exponent bits: raises no floating-point flag.
    static Floats finiteOrZero(Floats x) {
        const __m128i exponent = _mm_set1_epi32(static_cast<int32_t>(kLaneExponentBits));
        const __m128i bits = _mm_castps_si128(x);
        const __m128i special = _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent);
        return _mm_castsi128_ps(_mm_andnot_si128(special, bits));
    }

    static Phases phases(uint32_t p, uint32_t s) {
        return _mm_setr_epi32(static_cast<int32_t>(p), static_cast<int32_t>(p + s),
                              static_cast<int32_t>(p + 2 * s), static_cast<int32_t>(p + 3 * s));
    }
    static Phases add(Phases x, uint32_t by) {
        return _mm_add_epi32(x, _mm_set1_epi32(static_cast<int32_t>(by)));
    }
    // Bits 4 to 19 of each lane, as floats.
    static Floats fractions(Phases x) {
        return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(x, 4), _mm_set1_epi32(0xFFFF)));
    }

    // Integer lanes: loads and stores, a lane clamped to lo .. hi (x < lo ? lo : (x > hi ? hi :
    // x)), lane by lane x >> bits (logical), (x - y) & mask and x as a float.
    static Phases loadInts(const int32_t* in) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    }
    static void storeInts(uint32_t* out, Phases x) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
    }
    static Phases clampInts(Phases x, int32_t lo, int32_t hi) {
        const __m128i los = _mm_set1_epi32(lo);
        const __m128i his = _mm_set1_epi32(hi);
        const __m128i below = _mm_cmplt_epi32(x, los);
        const __m128i above = _mm_cmpgt_epi32(x, his);
        const __m128i inside = _mm_andnot_si128(_mm_or_si128(below, above), x);
        return _mm_or_si128(inside,
                            _mm_or_si128(_mm_and_si128(below, los), _mm_and_si128(above, his)));
    }
    static Phases shiftDown(Phases x, int bits) { return _mm_srli_epi32(x, bits); }
    static Phases maskedDifference(Phases x, Phases y, uint32_t mask) {
        return _mm_and_si128(_mm_sub_epi32(x, y), _mm_set1_epi32(static_cast<int32_t>(mask)));
    }
    static Floats toFloats(Phases x) { return _mm_cvtepi32_ps(x); }

    // table[a], table[a + 1], table[b], table[b + 1].
    static __m128 pairsAt(const float* table, uint32_t a, uint32_t b) {
        const __m128 low =
            _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(table + a));
        return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(table + b));
    }
    // Lane l: at = table[q], next = table[q + 1] for q = (p + l * s) >> shift, where x holds
    // the lanes' phases p + l * s.
    static Pairs pairs(const float* table, [[maybe_unused]] Phases x, uint32_t p, uint32_t s,
                       int shift) {
#if defined(__x86_64__) || defined(_M_X64)
        const CLaneSteps<kCount> steps(p, s, shift);
        const uint32_t* q = steps.q;
#else
        // 32-bit x86 has too few registers for four scalar phases: the steps come from x.
        (void)p;
        (void)s;
        alignas(16) uint32_t q[kCount];
        _mm_store_si128(reinterpret_cast<__m128i*>(q), _mm_srli_epi32(x, shift));
#endif
        return pairsOf(table, q);
    }
    // Lane l: at = table[q[l]], next = table[q[l] + 1].
    static Pairs pairsOf(const float* table, const uint32_t* q) {
        const __m128 p01 = pairsAt(table, q[0], q[1]);
        const __m128 p23 = pairsAt(table, q[2], q[3]);
        return {_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)),
                _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1))};
    }
};

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#define TAVORN_EIGHT_LANES 1
#if defined(__ELF__)
#define TAVORN_LOADER_PICKS 1
#endif

#include <immintrin.h>

// For an ifunc resolver and what it calls: it runs while the loader relocates, before the
// constructors and before a sanitizer's runtime is up, so nothing in it may be instrumented.
#define TAVORN_RESOLVER __attribute__((no_sanitize("address", "thread", "undefined")))

// Whether the CPU and the system run AVX2 code; a resolver may call it (it sets up the CPU
// model, which the constructors would do later).
TAVORN_RESOLVER inline bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#pragma GCC push_options
#pragma GCC target("avx2")

struct CEightLanes {
    static constexpr int kCount = 8;
    using Floats = __m256;
    using Phases = __m256i;
    struct Pairs {
        Floats at, next;
    };

    static Floats splat(float v) { return _mm256_set1_ps(v); }
    static Floats ofEach(const float (&v)[kCount]) {
        return _mm256_setr_ps(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    }
    static Floats load(const float* in) { return _mm256_loadu_ps(in); }
    static void store(float* out, Floats v) { _mm256_storeu_ps(out, v); }
    static Floats max(Floats x, Floats lo) { return _mm256_max_ps(x, lo); }
    static Floats min(Floats x, Floats hi) { return _mm256_min_ps(x, hi); }
    static Floats finiteOrZero(Floats x) {
        const __m256i exponent = _mm256_set1_epi32(static_cast<int32_t>(kLaneExponentBits));
        const __m256i bits = _mm256_castps_si256(x);
        const __m256i special = _mm256_cmpeq_epi32(_mm256_and_si256(bits, exponent), exponent);
        return _mm256_castsi256_ps(_mm256_andnot_si256(special, bits));
    }

    static Phases phases(uint32_t p, uint32_t s) {
        const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        return _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<int32_t>(p)),
            _mm256_mullo_epi32(steps, _mm256_set1_epi32(static_cast<int32_t>(s))));
    }
    static Phases add(Phases x, uint32_t by) {
        return _mm256_add_epi32(x, _mm256_set1_epi32(static_cast<int32_t>(by)));
    }
    static Floats fractions(Phases x) {
        return _mm256_cvtepi32_ps(
            _mm256_and_si256(_mm256_srli_epi32(x, 4), _mm256_set1_epi32(0xFFFF)));
    }

    static Phases loadInts(const int32_t* in) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    }
    static void storeInts(uint32_t* out, Phases x) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x);
    }
    static Phases clampInts(Phases x, int32_t lo, int32_t hi) {
        return _mm256_min_epi32(_mm256_max_epi32(x, _mm256_set1_epi32(lo)), _mm256_set1_epi32(hi));
    }
    static Phases shiftDown(Phases x, int bits) { return _mm256_srli_epi32(x, bits); }
    static Phases maskedDifference(Phases x, Phases y, uint32_t mask) {
        return _mm256_and_si256(_mm256_sub_epi32(x, y),
                                _mm256_set1_epi32(static_cast<int32_t>(mask)));
    }
    static Floats toFloats(Phases x) { return _mm256_cvtepi32_ps(x); }

    // Four lanes' pairs per half: the halves' shuffles pick lanes 0-3 and 4-7.
    static Pairs pairs(const float* table, [[maybe_unused]] Phases x, uint32_t p, uint32_t s,
                       int shift) {
#if defined(__x86_64__) || defined(_M_X64)
        const CLaneSteps<kCount> steps(p, s, shift);
        return pairsOf(table, steps.q);
#else
        // 32-bit x86 has too few registers for eight scalar phases, and a step taken out of x
        // costs two micro-ops: lanes 0 to 5 from the scalar phase, 6 and 7 from x.
        alignas(32) uint32_t q[kCount];
        _mm256_store_si256(reinterpret_cast<__m256i*>(q), _mm256_srli_epi32(x, shift));
        for (int l = 0; l < 6; ++l, p += s)
            q[l] = p >> shift;
        return pairsOf(table, q);
#endif
    }
    static Pairs pairsOf(const float* table, const uint32_t* q) {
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

#pragma GCC pop_options
#endif

// Whether this build and CPU run loops of lanes lanes: 4 always, 8 with CEightLanes and AVX2.
inline bool cpuRunsLanes(int lanes) {
#ifdef TAVORN_EIGHT_LANES
    if (lanes == 8)
        return cpuHasAvx2();
#endif
    return lanes == 4;
}
