// Where the loader picks a variant by CPU (ELF with ifunc), a loop marked TAVORN_WIDE_VECTORS
// gets an AVX build beside the baseline one: the same operations lane by lane (no contraction),
// four doubles at a time.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && !defined(__clang__)
#define TAVORN_WIDE_VECTORS __attribute__((target_clones("avx2", "avx", "default")))
#else
#define TAVORN_WIDE_VECTORS
#endif
