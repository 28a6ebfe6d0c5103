// cos_many four lanes at a time with AVX2: the operations of fast_sin_cos
// (sin_cos_fast.h) for the cosine, in the same order, lane by lane, with the
// FMA instruction only inside TwoProduct, where it gives the same exact pair
// as the scalar version. Lanes outside the fast range or undecided by the
// rounding test take the scalar crmath::cos. Built with -mavx2 -mfma; called
// only on processors that have both. This file shares no inline function
// with the rest of the library (only constants and tables), so nothing
// compiled for AVX2 can be picked up by the scalar code.
#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "crmath/crmath.h"
#include "crmath/sin_cos_constants.h"
#include "crmath/sin_cos_internal.h"
#include "crmath/trig_tables.h"

namespace crmath::detail {
namespace {

struct Pair4 {
    __m256d hi, lo;
};

inline Pair4 two_sum4(__m256d a, __m256d b) {
    __m256d h = _mm256_add_pd(a, b);
    __m256d bv = _mm256_sub_pd(h, a);
    __m256d av = _mm256_sub_pd(h, bv);
    __m256d l = _mm256_add_pd(_mm256_sub_pd(a, av), _mm256_sub_pd(b, bv));
    return {h, l};
}

inline Pair4 fast_two_sum4(__m256d a, __m256d b) {
    __m256d h = _mm256_add_pd(a, b);
    return {h, _mm256_sub_pd(b, _mm256_sub_pd(h, a))};
}

inline Pair4 two_product4(__m256d a, __m256d b) {
    __m256d p = _mm256_mul_pd(a, b);
    return {p, _mm256_fmsub_pd(a, b, p)};
}

inline __m256d neg4(__m256d a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }

// One vector: y gets the decided lanes; the returned mask (bit per lane)
// names the lanes that must take the scalar function.
inline int cos4(__m256d x, double* y) {
    const __m256i abs_mask = _mm256_set1_epi64x(0x7fffffffffffffffll);
    __m256i xb = _mm256_and_si256(_mm256_castpd_si256(x), abs_mask);
    __m256i in_range = _mm256_and_si256(
        _mm256_cmpgt_epi64(xb, _mm256_set1_epi64x(static_cast<long long>(fast_range_low_bits) - 1)),
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(fast_range_high_bits)), xb));

    __m256d t = _mm256_mul_pd(x, _mm256_set1_pd(inv_pi_256));
    __m256d big = _mm256_add_pd(t, _mm256_set1_pd(round_shifter));
    __m256d kd = _mm256_sub_pd(big, _mm256_set1_pd(round_shifter));
    alignas(32) std::int64_t idx[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(idx),
                       _mm256_and_si256(_mm256_castpd_si256(big), _mm256_set1_epi64x(511)));

    __m256d a = _mm256_sub_pd(x, _mm256_mul_pd(kd, _mm256_set1_pd(cw_c1)));
    Pair4 s1 = two_sum4(a, neg4(_mm256_mul_pd(kd, _mm256_set1_pd(cw_c2))));
    Pair4 s2 = two_sum4(s1.hi, neg4(_mm256_mul_pd(kd, _mm256_set1_pd(cw_c3))));
    __m256d tail = _mm256_sub_pd(_mm256_add_pd(s1.lo, s2.lo), _mm256_mul_pd(kd, _mm256_set1_pd(cw_c4)));
    Pair4 r = fast_two_sum4(s2.hi, tail);

    // Table rows {cos hi, cos lo, sin hi, sin lo}: four loads and a transpose.
    __m256d e0 = _mm256_load_pd(&cos_sin_table[idx[0]].cos_hi);
    __m256d e1 = _mm256_load_pd(&cos_sin_table[idx[1]].cos_hi);
    __m256d e2 = _mm256_load_pd(&cos_sin_table[idx[2]].cos_hi);
    __m256d e3 = _mm256_load_pd(&cos_sin_table[idx[3]].cos_hi);
    __m256d t0 = _mm256_unpacklo_pd(e0, e1);
    __m256d t1 = _mm256_unpackhi_pd(e0, e1);
    __m256d t2 = _mm256_unpacklo_pd(e2, e3);
    __m256d t3 = _mm256_unpackhi_pd(e2, e3);
    __m256d cos_hi = _mm256_permute2f128_pd(t0, t2, 0x20);
    __m256d sin_hi = _mm256_permute2f128_pd(t0, t2, 0x31);
    __m256d cos_lo = _mm256_permute2f128_pd(t1, t3, 0x20);
    __m256d sin_lo = _mm256_permute2f128_pd(t1, t3, 0x31);

    Pair4 p = two_product4(r.hi, r.hi);
    __m256d r2lo = _mm256_add_pd(p.lo, _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_mul_pd(r.hi, r.lo)));
    __m256d ph2 = _mm256_mul_pd(p.hi, p.hi);
    __m256d ch = _mm256_mul_pd(p.hi, _mm256_set1_pd(0.5));
    __m256d cpoly = _mm256_sub_pd(
        _mm256_set1_pd(inv24),
        _mm256_mul_pd(p.hi, _mm256_sub_pd(_mm256_set1_pd(inv720), _mm256_mul_pd(p.hi, _mm256_set1_pd(inv40320)))));
    __m256d cl = _mm256_sub_pd(_mm256_mul_pd(r2lo, _mm256_set1_pd(0.5)), _mm256_mul_pd(ph2, cpoly));
    __m256d spoly = _mm256_sub_pd(
        _mm256_set1_pd(inv120),
        _mm256_mul_pd(p.hi, _mm256_sub_pd(_mm256_set1_pd(inv5040), _mm256_mul_pd(p.hi, _mm256_set1_pd(inv362880)))));
    __m256d sigma = _mm256_add_pd(
        _mm256_mul_pd(p.hi, _mm256_set1_pd(m_inv6)),
        _mm256_add_pd(_mm256_mul_pd(r2lo, _mm256_set1_pd(m_inv6)), _mm256_mul_pd(ph2, spoly)));

    Pair4 sr = two_product4(sin_hi, r.hi);
    __m256d am = _mm256_add_pd(sr.lo, _mm256_add_pd(_mm256_mul_pd(sin_hi, r.lo), _mm256_mul_pd(sin_lo, r.hi)));
    Pair4 cc = two_product4(cos_hi, ch);
    __m256d srs = _mm256_mul_pd(sr.hi, sigma);

    __m256d small = _mm256_sub_pd(_mm256_sub_pd(cos_lo, am), cc.lo);
    small = _mm256_sub_pd(small, _mm256_add_pd(_mm256_mul_pd(cos_hi, cl), _mm256_mul_pd(cos_lo, ch)));
    small = _mm256_sub_pd(small, _mm256_mul_pd(am, sigma));
    Pair4 u1 = two_sum4(cos_hi, neg4(sr.hi));
    Pair4 u2 = two_sum4(neg4(cc.hi), neg4(srs));
    Pair4 u3 = fast_two_sum4(u1.hi, u2.hi);
    __m256d low = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(u1.lo, u2.lo), u3.lo), small);
    Pair4 res = fast_two_sum4(u3.hi, low);

    __m256i hb = _mm256_and_si256(_mm256_castpd_si256(res.hi), abs_mask);
    __m256d err = _mm256_mul_pd(_mm256_castsi256_pd(hb), _mm256_set1_pd(rounding_test_factor));
    __m256d half_gap = _mm256_mul_pd(
        _mm256_castsi256_pd(_mm256_and_si256(hb, _mm256_set1_epi64x(0x7ff0000000000000ll))), _mm256_set1_pd(0x1p-53));
    __m256i mantissa_zero =
        _mm256_cmpeq_epi64(_mm256_and_si256(hb, _mm256_set1_epi64x(0x000fffffffffffffll)), _mm256_setzero_si256());
    half_gap = _mm256_blendv_pd(half_gap, _mm256_mul_pd(half_gap, _mm256_set1_pd(0.5)),
                                _mm256_castsi256_pd(mantissa_zero));
    __m256d lo_abs = _mm256_castsi256_pd(_mm256_and_si256(_mm256_castpd_si256(res.lo), abs_mask));
    __m256d decided = _mm256_cmp_pd(_mm256_add_pd(lo_abs, err), half_gap, _CMP_LT_OQ);
    decided = _mm256_and_pd(decided, _mm256_castsi256_pd(in_range));

    _mm256_storeu_pd(y, res.hi);
    return (~_mm256_movemask_pd(decided)) & 0xf;
}

inline void finish_lanes(int undecided, const double* xs, double* y) {
    while (undecided) {
        int lane = __builtin_ctz(static_cast<unsigned>(undecided));
        y[lane] = crmath::cos(xs[lane]);
        undecided &= undecided - 1;
    }
}

}  // namespace

void cos_many_avx2(const double* x, double* y, std::size_t n) {
    std::size_t i = 0;
    // Two independent vectors per step let the processor overlap their
    // dependency chains.
    for (; i + 8 <= n; i += 8) {
        __m256d xa = _mm256_loadu_pd(x + i);
        __m256d xb = _mm256_loadu_pd(x + i + 4);
        alignas(32) double xs[8];
        _mm256_store_pd(xs, xa);
        _mm256_store_pd(xs + 4, xb);
        int ua = cos4(xa, y + i);
        int ub = cos4(xb, y + i + 4);
        if (ua | ub) {
            finish_lanes(ua, xs, y + i);
            finish_lanes(ub, xs + 4, y + i + 4);
        }
    }
    for (; i + 4 <= n; i += 4) {
        __m256d xa = _mm256_loadu_pd(x + i);
        alignas(32) double xs[4];
        _mm256_store_pd(xs, xa);
        int ua = cos4(xa, y + i);
        if (ua) finish_lanes(ua, xs, y + i);
    }
    for (; i < n; ++i) y[i] = crmath::cos(x[i]);
}

}  // namespace crmath::detail

#else

// Built without the instruction set: the scalar loop.
#include <cstddef>

#include "crmath/crmath.h"
#include "crmath/sin_cos_internal.h"

namespace crmath::detail {

void cos_many_avx2(const double* x, double* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) y[i] = crmath::cos(x[i]);
}

}  // namespace crmath::detail

#endif
