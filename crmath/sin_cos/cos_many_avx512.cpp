// cos_many eight lanes at a time with AVX-512: the operations of fast_sin_cos
// (sin_cos_fast.h) for the cosine, in the same order, lane by lane (the
// scalar branch between the short and the full reduction becomes a blend of
// the full one into the lanes that need it, and the branch to the wide
// range's reduction one of that), with the
// FMA instruction only inside TwoProduct, where it gives the same exact pair
// as the scalar version. Lanes beyond 2^16 or undecided by the
// rounding test take the scalar crmath::cos. Built with -mavx512f -mavx512dq -mfma;
// called only on processors that have AVX-512F and DQ. This file shares no inline function
// with the rest of the library (only constants and tables), so nothing
// compiled for AVX-512 can be picked up by the scalar code.
#if defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__FMA__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "crmath/sin_cos/sin_cos_constants.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "crmath/sin_cos/trig_tables.h"

namespace crmath::detail {
namespace {

struct Pair8 {
    __m512d hi, lo;
};

inline Pair8 two_sum8(__m512d a, __m512d b) {
    __m512d h = _mm512_add_pd(a, b);
    __m512d bv = _mm512_sub_pd(h, a);
    __m512d av = _mm512_sub_pd(h, bv);
    __m512d l = _mm512_add_pd(_mm512_sub_pd(a, av), _mm512_sub_pd(b, bv));
    return {h, l};
}

inline Pair8 fast_two_sum8(__m512d a, __m512d b) {
    __m512d h = _mm512_add_pd(a, b);
    return {h, _mm512_sub_pd(b, _mm512_sub_pd(h, a))};
}

inline Pair8 two_product8(__m512d a, __m512d b) {
    __m512d p = _mm512_mul_pd(a, b);
    return {p, _mm512_fmsub_pd(a, b, p)};
}

// One vector: y gets the decided lanes; the returned mask (bit per lane)
// names the lanes that must take the scalar function.
inline int cos8(__m512d x, double* y) {
    const __m512i abs_mask = _mm512_set1_epi64(0x7fffffffffffffffll);
    __m512i xb = _mm512_and_si512(_mm512_castpd_si512(x), abs_mask);
    __mmask8 in_range = _mm512_cmpge_epu64_mask(xb, _mm512_set1_epi64(static_cast<long long>(fast_range_low_bits))) &
                        _mm512_cmplt_epu64_mask(xb, _mm512_set1_epi64(static_cast<long long>(wide_range_high_bits)));
    const __mmask8 wide = _mm512_cmpge_epu64_mask(xb, _mm512_set1_epi64(static_cast<long long>(fast_range_high_bits)));

    __m512d t = _mm512_mul_pd(x, _mm512_set1_pd(inv_pi_256));
    __m512d big = _mm512_add_pd(t, _mm512_set1_pd(round_shifter));
    __m512d kd = _mm512_sub_pd(big, _mm512_set1_pd(round_shifter));
    const __m512i k_bits = _mm512_castpd_si512(big);
    alignas(64) std::int64_t idx[8];
    _mm512_store_si512(idx, _mm512_and_si512(k_bits, _mm512_set1_epi64(511)));

    // n = k pi/256 - x: the short reduction, and the full one where any lane
    // has k a multiple of 128 (next to a multiple of pi/2).
    __m512d a = _mm512_sub_pd(_mm512_mul_pd(kd, _mm512_set1_pd(cw_c1)), x);
    Pair8 s1 = two_sum8(a, _mm512_mul_pd(kd, _mm512_set1_pd(cw_c2)));
    __m512d k_c3 = _mm512_mul_pd(kd, _mm512_set1_pd(cw_c3));
    __m512d k_c4 = _mm512_mul_pd(kd, _mm512_set1_pd(cw_c4));
    Pair8 n = {s1.hi, _mm512_add_pd(s1.lo, _mm512_add_pd(k_c3, k_c4))};
    const __mmask8 near_axis = _mm512_testn_epi64_mask(k_bits, _mm512_set1_epi64(127));
    if (near_axis != 0) {
        Pair8 s2 = two_sum8(s1.hi, k_c3);
        __m512d tail = _mm512_add_pd(_mm512_add_pd(s1.lo, s2.lo), k_c4);
        Pair8 full = fast_two_sum8(s2.hi, tail);
        n.hi = _mm512_mask_blend_pd(near_axis, n.hi, full.hi);
        n.lo = _mm512_mask_blend_pd(near_axis, n.lo, full.lo);
    }
    // The wide range's reduction (wide_reduction) for the lanes at 2^13 and
    // beyond.
    if (wide != 0) {
        __m512d aw = _mm512_sub_pd(_mm512_mul_pd(kd, _mm512_set1_pd(cw_wide_c1)), x);
        Pair8 w1 = two_sum8(aw, _mm512_mul_pd(kd, _mm512_set1_pd(cw_wide_c2)));
        Pair8 w2 = two_sum8(w1.hi, _mm512_mul_pd(kd, _mm512_set1_pd(cw_wide_c3)));
        Pair8 w3 = two_sum8(w2.hi, _mm512_mul_pd(kd, _mm512_set1_pd(cw_wide_c4)));
        __m512d tail = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(w1.lo, w2.lo), w3.lo),
                                     _mm512_mul_pd(kd, _mm512_set1_pd(cw_wide_c5)));
        Pair8 full = fast_two_sum8(w3.hi, tail);
        n.hi = _mm512_mask_blend_pd(wide, n.hi, full.hi);
        n.lo = _mm512_mask_blend_pd(wide, n.lo, full.lo);
    }

    // Table rows {cos hi, cos lo, sin hi, sin lo}: eight loads and a
    // transpose (faster here than gathers).
    __m512d r01 = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_load_pd(&cos_sin_table[idx[0]].cos_hi)),
                                     _mm256_load_pd(&cos_sin_table[idx[1]].cos_hi), 1);
    __m512d r23 = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_load_pd(&cos_sin_table[idx[2]].cos_hi)),
                                     _mm256_load_pd(&cos_sin_table[idx[3]].cos_hi), 1);
    __m512d r45 = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_load_pd(&cos_sin_table[idx[4]].cos_hi)),
                                     _mm256_load_pd(&cos_sin_table[idx[5]].cos_hi), 1);
    __m512d r67 = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_load_pd(&cos_sin_table[idx[6]].cos_hi)),
                                     _mm256_load_pd(&cos_sin_table[idx[7]].cos_hi), 1);
    // Within each 128-bit lane, t0 pairs fields 0 and 2 of rows (0, 2) and
    // (1, 3), t1 fields 1 and 3; t2, t3 the same for rows 4 to 7.
    __m512d t0 = _mm512_unpacklo_pd(r01, r23);
    __m512d t1 = _mm512_unpackhi_pd(r01, r23);
    __m512d t2 = _mm512_unpacklo_pd(r45, r67);
    __m512d t3 = _mm512_unpackhi_pd(r45, r67);
    const __m512i first = _mm512_setr_epi64(0, 4, 1, 5, 8, 12, 9, 13);
    const __m512i second = _mm512_setr_epi64(2, 6, 3, 7, 10, 14, 11, 15);
    __m512d cos_hi = _mm512_permutex2var_pd(t0, first, t2);
    __m512d sin_hi = _mm512_permutex2var_pd(t0, second, t2);
    __m512d cos_lo = _mm512_permutex2var_pd(t1, first, t3);
    __m512d sin_lo = _mm512_permutex2var_pd(t1, second, t3);

    Pair8 p = two_product8(n.hi, n.hi);
    __m512d r2lo = _mm512_add_pd(p.lo, _mm512_mul_pd(_mm512_add_pd(n.hi, n.hi), n.lo));
    __m512d ph2 = _mm512_mul_pd(p.hi, p.hi);
    __m512d mch = _mm512_mul_pd(p.hi, _mm512_set1_pd(-0.5));
    __m512d cpoly = _mm512_sub_pd(_mm512_set1_pd(inv24), _mm512_mul_pd(p.hi, _mm512_set1_pd(inv720)));
    __m512d mcl = _mm512_sub_pd(_mm512_mul_pd(ph2, cpoly), _mm512_mul_pd(r2lo, _mm512_set1_pd(0.5)));
    __m512d spoly = _mm512_sub_pd(_mm512_set1_pd(inv120), _mm512_mul_pd(p.hi, _mm512_set1_pd(inv5040)));
    __m512d sigma = _mm512_add_pd(
        _mm512_mul_pd(p.hi, _mm512_set1_pd(m_inv6)),
        _mm512_add_pd(_mm512_mul_pd(r2lo, _mm512_set1_pd(m_inv6)), _mm512_mul_pd(ph2, spoly)));

    Pair8 sn = two_product8(sin_hi, n.hi);
    __m512d am = _mm512_add_pd(sn.lo, _mm512_add_pd(_mm512_mul_pd(sin_hi, n.lo), _mm512_mul_pd(sin_lo, n.hi)));
    Pair8 cc = two_product8(cos_hi, mch);
    __m512d sns = _mm512_mul_pd(sn.hi, sigma);

    __m512d small = _mm512_add_pd(_mm512_add_pd(cos_lo, am), cc.lo);
    small = _mm512_add_pd(small, _mm512_add_pd(_mm512_mul_pd(cos_hi, mcl), _mm512_mul_pd(cos_lo, mch)));
    small = _mm512_add_pd(small, _mm512_mul_pd(am, sigma));
    Pair8 u1 = two_sum8(cos_hi, sn.hi);
    Pair8 u2 = two_sum8(cc.hi, sns);
    Pair8 u3 = fast_two_sum8(u1.hi, u2.hi);
    __m512d low = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(u1.lo, u2.lo), u3.lo), small);
    Pair8 res = fast_two_sum8(u3.hi, low);

    __m512i hb = _mm512_and_si512(_mm512_castpd_si512(res.hi), abs_mask);
    __m512d err = _mm512_mul_pd(_mm512_castsi512_pd(hb), _mm512_set1_pd(rounding_test_factor));
    __m512d half_gap = _mm512_mul_pd(
        _mm512_castsi512_pd(_mm512_and_si512(hb, _mm512_set1_epi64(0x7ff0000000000000ll))), _mm512_set1_pd(0x1p-53));
    __mmask8 mantissa_zero =
        _mm512_cmpeq_epi64_mask(_mm512_and_si512(hb, _mm512_set1_epi64(0x000fffffffffffffll)), _mm512_setzero_si512());
    half_gap = _mm512_mask_mul_pd(half_gap, mantissa_zero, half_gap, _mm512_set1_pd(0.5));
    __m512d lo_abs = _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(res.lo), abs_mask));
    __mmask8 decided = _mm512_cmp_pd_mask(_mm512_add_pd(lo_abs, err), half_gap, _CMP_LT_OQ) & in_range;

    _mm512_storeu_pd(y, res.hi);
    return (~static_cast<int>(decided)) & 0xff;
}

}  // namespace

void cos_many_avx512(const double* x, double* y, std::size_t n) {
    // In place (y == x) the stores overwrite the arguments, so the lanes the
    // scalar cos must finish take theirs from the registers.
    std::size_t i = 0;
    // Two independent vectors per step let the processor overlap their
    // dependency chains.
    for (; i + 16 <= n; i += 16) {
        __m512d xa = _mm512_loadu_pd(x + i);
        __m512d xb = _mm512_loadu_pd(x + i + 8);
        const int ua = cos8(xa, y + i);
        const int ub = cos8(xb, y + i + 8);
        if (ua | ub) {
            alignas(64) double xs[16];
            _mm512_store_pd(xs, xa);
            _mm512_store_pd(xs + 8, xb);
            cos_lanes(static_cast<unsigned>(ua | (ub << 8)), xs, y + i);
        }
    }
    for (; i + 8 <= n; i += 8) {
        __m512d xa = _mm512_loadu_pd(x + i);
        const int ua = cos8(xa, y + i);
        if (ua) {
            alignas(64) double xs[8];
            _mm512_store_pd(xs, xa);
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

void cos_many_avx512(const double* x, double* y, std::size_t n) { cos_many_scalar(x, y, n); }

}  // namespace crmath::detail

#endif
