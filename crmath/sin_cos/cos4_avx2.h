// The cosine of four lanes with AVX2, for files compiled with -mavx2 -mfma
// only (crmath's cos_many and the design's fused cosine sums), on
// processors that have both. Everything here has internal linkage, so no
// function compiled for AVX2 is shared with code compiled without it.
//
// A leaner evaluation than the
// scalar fast path (sin_cos_fast.h): the same reduction to k pi/256 + r and
// the same table, but a result good to 2^-64.8 relative instead of 2^-67.99,
// and a rounding test that leaves about one lane in a thousand undecided.
// Lanes outside the fast range or undecided take the scalar crmath::cos, so
// every element is the correctly rounded cosine, bit for bit that of
// crmath::cos. The FMA instruction appears only inside TwoProduct.
//
// The notation and the bounds of sin_cos_fast.h hold: n = k pi/256 - x = -r,
// |r| <= rho < 2^-7.347, r^2 <= 2^-14.69, y = cos x = C (1 - c) + S n (1 + sigma)
// with C, S the table's cos and sin of j pi/256, j = k mod 512.
//
// Two kinds of lanes. Away from the axes (k not a multiple of 128, and
// j = 0 or 256, where S = 0, |C| = 1 and |y| >= cos(rho)) |y| > 2^-7.35,
// |C| <= 2.01 |y| and |S n| <= 1.001 |y|, and absolute errors of n suffice:
// the short reduction, nh = s1 and nl = RN(e1 + k c3) without k c4, errs by
// less than |k c4| + 2^-102.5 < 2^-79.0, at most 2^-71.6 |y| in the result.
// Next to an odd multiple of pi/2 (j = 128 or 384) C = Cl = 0, S = +-1 and
// y = S n (1 + sigma) may be as small as 2^-60.49: there n is the fast
// path's full reduction (within 2^-70.5 |r|), taken, as it is, for every
// lane with k a multiple of 128 whenever one lane has it.
//
// Evaluation, each error relative to |y|:
//   r^2 = ph + r2lo with ph = RN(nh^2) (no TwoProduct: error 2^-53 ph <=
//     2^-67.69) and r2lo = RN((2 nh) nl): the error of r^2 is below 2^-67.68;
//   mc = RN(-ph/2 + RN(ph^2 (1/24 - ph/720) - r2lo/2)) = -c: r^2's error
//     halved (2^-68.68), the last rounding (|mc| < 2^-15.69: 2^-69), the
//     omitted r^8/8! (2^-74.05) and the inner roundings (2^-84): below
//     2^-67.8; times |C| <= 2.01 |y|: 2^-66.8;
//   RN(Ch mc), without Cl mc: 2^-53 * 2^-14.68 twice, 2^-67.68 each;
//   sigma as in the fast path (2^-68.7 and 2^-77.2), plus r^2's error / 6
//     (2^-70.3): 2^-68.0, times |S n| <= 1.001 |y|;
//   S n = sh + am: (sh, sl) = TwoProduct(Sh, nh), am = sl + (Sh nl + Sl nh),
//     which leaves out Sl nl and roundings below 2^-100;
//   RN(sh sigma): 2^-53 * 2^-17.28: 2^-70.3;
//   (u1) = TwoSum(Ch, sh), exact; large = RN(RN(Ch mc) + RN(sh sigma)) and
//     low = RN(large + small), small = (u1.lo + Cl) + (am + am sigma): both
//     below 2^-14.4 |y| in size, 2^-67.45 and 2^-67.4 for their roundings;
// In all |u1.hi + low - y| < 36.2 * 2^-70 |y| < 2^-64.8 |y|, and since
// |low| < 2^-14 |u1.hi|, |u1.hi| > (1 - 2^-13.9) |y|.
// Next to an odd multiple of pi/2 every term with C vanishes exactly, sh and
// am = +-nl are exact, and what remains is n's 2^-70.5, sigma's 2^-68.0 and
// the roundings of sh sigma and low (below 2^-17 |y|), 2^-70.3 and 2^-70.2:
// below 2^-67.3 |y|.
//
// Rounding test. With e = |u1.hi| 2^-64 (exact), RN(low - e) lies within
// half an ulp of low - e, at most 2^-53 (2^-14 + 2^-64) |u1.hi| < 2^-66.9 |y|,
// so u1.hi + RN(low - e) < u1.hi + low - (2^-64 (1 - 2^-13.9) - 2^-66.9) |y|
// < u1.hi + low - 2^-64.2 |y| < y, and likewise u1.hi + RN(low + e) > y.
// Rounding is monotonic, so when RN(u1.hi + RN(low - e)) equals
// RN(u1.hi + RN(low + e)), that is RN(y). No subnormal appears (as in the
// fast path), so flush-to-zero and denormals-are-zero change nothing.
#pragma once

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstdint>

#include "crmath/sin_cos/sin_cos_constants.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "crmath/sin_cos/trig_tables.h"

namespace crmath::detail {
namespace {

constexpr double lean_test_factor = 0x1p-64;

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

// The lanes of x within the fast range, 2^-27 <= |x| < 2^13 (NaN is not).
inline __m256i in_fast_range(__m256d x) {
    const __m256i xb = _mm256_and_si256(_mm256_castpd_si256(x), _mm256_set1_epi64x(0x7fffffffffffffffll));
    return _mm256_and_si256(
        _mm256_cmpgt_epi64(xb, _mm256_set1_epi64x(static_cast<long long>(fast_range_low_bits) - 1)),
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(fast_range_high_bits)), xb));
}

// One vector: the cosines of the decided lanes; *undecided (bit per lane)
// names the lanes that must take the scalar function. InRange: the caller
// knows every lane to be within the fast range.
template <bool InRange = false>
inline __m256d cos4_decided(__m256d x, int* undecided) {
    const __m256i abs_mask = _mm256_set1_epi64x(0x7fffffffffffffffll);

    __m256d t = _mm256_mul_pd(x, _mm256_set1_pd(inv_pi_256));
    __m256d big = _mm256_add_pd(t, _mm256_set1_pd(round_shifter));
    __m256d kd = _mm256_sub_pd(big, _mm256_set1_pd(round_shifter));
    const __m256i k_bits = _mm256_castpd_si256(big);
    alignas(32) std::int64_t idx[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(idx), _mm256_and_si256(k_bits, _mm256_set1_epi64x(511)));
    // n = nh + nl = k pi/256 - x: the short reduction without k c4, and the
    // full one of the fast path where any lane has k a multiple of 128.
    __m256d a = _mm256_sub_pd(_mm256_mul_pd(kd, _mm256_set1_pd(cw_c1)), x);
    Pair4 s1 = two_sum4(a, _mm256_mul_pd(kd, _mm256_set1_pd(cw_c2)));
    __m256d k_c3 = _mm256_mul_pd(kd, _mm256_set1_pd(cw_c3));
    __m256d nh = s1.hi;
    __m256d nl = _mm256_add_pd(s1.lo, k_c3);
    const __m256i near_axis =
        _mm256_cmpeq_epi64(_mm256_and_si256(k_bits, _mm256_set1_epi64x(127)), _mm256_setzero_si256());
    if (!_mm256_testz_si256(near_axis, near_axis)) {
        Pair4 s2 = two_sum4(s1.hi, k_c3);
        __m256d tail = _mm256_add_pd(_mm256_add_pd(s1.lo, s2.lo), _mm256_mul_pd(kd, _mm256_set1_pd(cw_c4)));
        Pair4 full = fast_two_sum4(s2.hi, tail);
        nh = _mm256_blendv_pd(nh, full.hi, _mm256_castsi256_pd(near_axis));
        nl = _mm256_blendv_pd(nl, full.lo, _mm256_castsi256_pd(near_axis));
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

    __m256d ph = _mm256_mul_pd(nh, nh);
    __m256d r2lo = _mm256_mul_pd(_mm256_add_pd(nh, nh), nl);
    __m256d ph2 = _mm256_mul_pd(ph, ph);
    __m256d cpoly = _mm256_sub_pd(_mm256_set1_pd(inv24), _mm256_mul_pd(ph, _mm256_set1_pd(inv720)));
    __m256d mc = _mm256_add_pd(_mm256_mul_pd(ph, _mm256_set1_pd(-0.5)),
                               _mm256_sub_pd(_mm256_mul_pd(ph2, cpoly), _mm256_mul_pd(r2lo, _mm256_set1_pd(0.5))));
    __m256d spoly = _mm256_sub_pd(_mm256_set1_pd(inv120), _mm256_mul_pd(ph, _mm256_set1_pd(inv5040)));
    __m256d sigma = _mm256_add_pd(
        _mm256_mul_pd(ph, _mm256_set1_pd(m_inv6)),
        _mm256_add_pd(_mm256_mul_pd(r2lo, _mm256_set1_pd(m_inv6)), _mm256_mul_pd(ph2, spoly)));

    Pair4 sn = two_product4(sin_hi, nh);
    __m256d am = _mm256_add_pd(sn.lo, _mm256_add_pd(_mm256_mul_pd(sin_hi, nl), _mm256_mul_pd(sin_lo, nh)));
    Pair4 u1 = two_sum4(cos_hi, sn.hi);
    __m256d large = _mm256_add_pd(_mm256_mul_pd(cos_hi, mc), _mm256_mul_pd(sn.hi, sigma));
    __m256d small = _mm256_add_pd(_mm256_add_pd(u1.lo, cos_lo), _mm256_add_pd(am, _mm256_mul_pd(am, sigma)));
    __m256d low = _mm256_add_pd(large, small);

    // Decided when u1.hi + (low - e) and u1.hi + (low + e) round alike.
    __m256d e = _mm256_mul_pd(_mm256_and_pd(u1.hi, _mm256_castsi256_pd(abs_mask)), _mm256_set1_pd(lean_test_factor));
    __m256d below = _mm256_add_pd(u1.hi, _mm256_sub_pd(low, e));
    __m256d above = _mm256_add_pd(u1.hi, _mm256_add_pd(low, e));
    __m256d decided = _mm256_cmp_pd(below, above, _CMP_EQ_OQ);
    if constexpr (!InRange) decided = _mm256_and_pd(decided, _mm256_castsi256_pd(in_fast_range(x)));

    *undecided = (~_mm256_movemask_pd(decided)) & 0xf;
    return above;
}

// cos of each lane, bit for bit crmath::cos.
template <bool InRange = false>
inline __m256d cos4(__m256d x) {
    int undecided;
    const __m256d y = cos4_decided<InRange>(x, &undecided);
    if (undecided == 0) return y;
    alignas(32) double xs[4];
    alignas(32) double ys[4];
    _mm256_store_pd(xs, x);
    _mm256_store_pd(ys, y);
    cos_lanes(static_cast<unsigned>(undecided), xs, ys);
    return _mm256_load_pd(ys);
}

}  // namespace
}  // namespace crmath::detail

#endif
