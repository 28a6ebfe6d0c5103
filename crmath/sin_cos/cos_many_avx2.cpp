// cos_many four lanes at a time with AVX2: the operations of fast_sin_cos
// (sin_cos_fast.h) for the cosine, in the same order, lane by lane (the
// scalar branch between the short and the full reduction becomes a blend of
// the full one into the lanes that need it), with the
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

#include "crmath/sin_cos/sin_cos_constants.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "crmath/sin_cos/trig_tables.h"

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
    const __m256i k_bits = _mm256_castpd_si256(big);
    alignas(32) std::int64_t idx[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(idx), _mm256_and_si256(k_bits, _mm256_set1_epi64x(511)));

    // n = k pi/256 - x: the short reduction, and the full one where any lane
    // has k a multiple of 128 (next to a multiple of pi/2).
    __m256d a = _mm256_sub_pd(_mm256_mul_pd(kd, _mm256_set1_pd(cw_c1)), x);
    Pair4 s1 = two_sum4(a, _mm256_mul_pd(kd, _mm256_set1_pd(cw_c2)));
    __m256d k_c3 = _mm256_mul_pd(kd, _mm256_set1_pd(cw_c3));
    __m256d k_c4 = _mm256_mul_pd(kd, _mm256_set1_pd(cw_c4));
    Pair4 n = {s1.hi, _mm256_add_pd(s1.lo, _mm256_add_pd(k_c3, k_c4))};
    const __m256i near_axis =
        _mm256_cmpeq_epi64(_mm256_and_si256(k_bits, _mm256_set1_epi64x(127)), _mm256_setzero_si256());
    if (!_mm256_testz_si256(near_axis, near_axis)) {
        Pair4 s2 = two_sum4(s1.hi, k_c3);
        __m256d tail = _mm256_add_pd(_mm256_add_pd(s1.lo, s2.lo), k_c4);
        Pair4 full = fast_two_sum4(s2.hi, tail);
        n.hi = _mm256_blendv_pd(n.hi, full.hi, _mm256_castsi256_pd(near_axis));
        n.lo = _mm256_blendv_pd(n.lo, full.lo, _mm256_castsi256_pd(near_axis));
    }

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

    Pair4 p = two_product4(n.hi, n.hi);
    __m256d r2lo = _mm256_add_pd(p.lo, _mm256_mul_pd(_mm256_add_pd(n.hi, n.hi), n.lo));
    __m256d ph2 = _mm256_mul_pd(p.hi, p.hi);
    __m256d mch = _mm256_mul_pd(p.hi, _mm256_set1_pd(-0.5));
    __m256d cpoly = _mm256_sub_pd(_mm256_set1_pd(inv24), _mm256_mul_pd(p.hi, _mm256_set1_pd(inv720)));
    __m256d mcl = _mm256_sub_pd(_mm256_mul_pd(ph2, cpoly), _mm256_mul_pd(r2lo, _mm256_set1_pd(0.5)));
    __m256d spoly = _mm256_sub_pd(_mm256_set1_pd(inv120), _mm256_mul_pd(p.hi, _mm256_set1_pd(inv5040)));
    __m256d sigma = _mm256_add_pd(
        _mm256_mul_pd(p.hi, _mm256_set1_pd(m_inv6)),
        _mm256_add_pd(_mm256_mul_pd(r2lo, _mm256_set1_pd(m_inv6)), _mm256_mul_pd(ph2, spoly)));

    Pair4 sn = two_product4(sin_hi, n.hi);
    __m256d am = _mm256_add_pd(sn.lo, _mm256_add_pd(_mm256_mul_pd(sin_hi, n.lo), _mm256_mul_pd(sin_lo, n.hi)));
    Pair4 cc = two_product4(cos_hi, mch);
    __m256d sns = _mm256_mul_pd(sn.hi, sigma);

    __m256d small = _mm256_add_pd(_mm256_add_pd(cos_lo, am), cc.lo);
    small = _mm256_add_pd(small, _mm256_add_pd(_mm256_mul_pd(cos_hi, mcl), _mm256_mul_pd(cos_lo, mch)));
    small = _mm256_add_pd(small, _mm256_mul_pd(am, sigma));
    Pair4 u1 = two_sum4(cos_hi, sn.hi);
    Pair4 u2 = two_sum4(cc.hi, sns);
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

}  // namespace

void cos_many_avx2(const double* x, double* y, std::size_t n) {
    // In place (y == x) the stores overwrite the arguments, so the lanes the
    // scalar cos must finish take theirs from the registers.
    std::size_t i = 0;
    // Two independent vectors per step let the processor overlap their
    // dependency chains.
    for (; i + 8 <= n; i += 8) {
        __m256d xa = _mm256_loadu_pd(x + i);
        __m256d xb = _mm256_loadu_pd(x + i + 4);
        const int ua = cos4(xa, y + i);
        const int ub = cos4(xb, y + i + 4);
        if (ua | ub) {
            alignas(32) double xs[8];
            _mm256_store_pd(xs, xa);
            _mm256_store_pd(xs + 4, xb);
            cos_lanes(static_cast<unsigned>(ua | (ub << 4)), xs, y + i);
        }
    }
    for (; i + 4 <= n; i += 4) {
        __m256d xa = _mm256_loadu_pd(x + i);
        const int ua = cos4(xa, y + i);
        if (ua) {
            alignas(32) double xs[4];
            _mm256_store_pd(xs, xa);
            cos_lanes(static_cast<unsigned>(ua), xs, y + i);
        }
    }
    cos_many_scalar(x + i, y + i, n - i);
}

}  // namespace crmath::detail

#else

// Built without the instruction set: the scalar loop.
#include <cstddef>

#include "crmath/sin_cos/sin_cos_internal.h"

namespace crmath::detail {

void cos_many_avx2(const double* x, double* y, std::size_t n) { cos_many_scalar(x, y, n); }

}  // namespace crmath::detail

#endif
