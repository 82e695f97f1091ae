/* Vector functions for the tests of vector routines and of --library: arccos
   lane by lane under the vector function ABI's names, one with a planted
   error at a known argument, one whose result depends on its lane, and the
   names --library must pass over. */
#include <immintrin.h>
#include <math.h>

/* Arccos of every lane, in any width. */
#define LANEWISE(type, vector, lanes, scalar, body)                         \
    {                                                                        \
        union {                                                              \
            vector v;                                                        \
            type t[lanes];                                                   \
        } u;                                                                 \
        u.v = x;                                                             \
        for (int i = 0; i < lanes; ++i) {                                    \
            const type r = scalar(u.t[i]);                                   \
            u.t[i] = body;                                                   \
        }                                                                    \
        return u.v;                                                          \
    }

/* Exact in every lane. */
__m128 sse_acosf(__m128 x) __asm__("_ZGVbN4v_planted_acosf");
__m128 sse_acosf(__m128 x) LANEWISE(float, __m128, 4, acosf, r)

/* The planted error: one ulp too high at x = 0.25 exactly, in whichever
   lane it comes. */
__attribute__((target("avx2"))) __m256 avx2_acosf(__m256 x) __asm__("_ZGVdN8v_planted_acosf");
__attribute__((target("avx2"))) __m256 avx2_acosf(__m256 x)
    LANEWISE(float, __m256, 8, acosf, u.t[i] == 0.25f ? nextafterf(r, INFINITY) : r)

/* Right in lanes 0 to 2, one ulp low in lane 3 for every x in [0.5, 1). */
__m128 lane_acosf(__m128 x) __asm__("_ZGVbN4v_lanebound_acosf");
__m128 lane_acosf(__m128 x)
    LANEWISE(float, __m128, 4, acosf, i == 3 && u.t[i] >= 0.5f && u.t[i] < 1 ? nextafterf(r, 0) : r)

/* Double, two lanes, exact. */
__m128d sse_acos(__m128d x) __asm__("_ZGVbN2v_planted_acos");
__m128d sse_acos(__m128d x) LANEWISE(double, __m128d, 2, acos, r)

/* AVX-512: added by --library only where the processor runs it. */
__attribute__((target("avx512f"))) __m512 avx512_acosf(__m512 x) __asm__("_ZGVeN16v_planted_acosf");
__attribute__((target("avx512f"))) __m512 avx512_acosf(__m512 x) LANEWISE(float, __m512, 16, acosf, r)

/* A scalar arccos and an alias of it: one routine. */
float planted_acosf(float x) { return acosf(x); }
float planted_acosf32(float x) __attribute__((alias("planted_acosf")));

/* Not arccos, though their names hold "acos". */
float planted_acoshf(float x) { return acoshf(x); }
__m128 masked_acosf(__m128 x, __m128 mask) __asm__("_ZGVbM4v_planted_acosf");
__m128 masked_acosf(__m128 x, __m128 mask) { return _mm_and_ps(x, mask); }
float planted_cacosf(float x) { return x; }
