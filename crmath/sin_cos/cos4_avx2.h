// The cosine of four lanes with AVX2, for files compiled with -mavx2 -mfma
// only (crmath's cos_many and the design's fused cosine sums), on
// processors that have both. Everything here has internal linkage, so no
// function compiled for AVX2 is shared with code compiled without it.
//
// A leaner evaluation than the
// scalar fast path (sin_cos_fast.h): the same reduction to k pi/256 + r and
// the same table, but a result good to 2^-64.8 relative instead of 2^-67.99,
// and a rounding test that leaves about one lane in a thousand undecided.
// Lanes of the wide range [2^13, 2^16) take the scalar path's wide
// reduction. Lanes beyond or undecided take the scalar crmath::cos, so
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
//   (u1) = Fast2Sum(Ch, sh), exact (|Ch| > |sh|, or Ch = 0: see below);
//     large = RN(RN(Ch mc) + RN(sh sigma)) and low = RN(large + small),
//     small = (u1.lo + Cl) + (am + am sigma): both below 2^-14.4 |y| in
//     size, 2^-67.45 and 2^-67.4 for their roundings;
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

// The lanes of x within the fast range and the wide one, 2^-27 <= |x| < 2^16
// (NaN is not).
inline __m256i in_fast_range(__m256d x) {
    const __m256i xb = _mm256_and_si256(_mm256_castpd_si256(x), _mm256_set1_epi64x(0x7fffffffffffffffll));
    return _mm256_and_si256(
        _mm256_cmpgt_epi64(xb, _mm256_set1_epi64x(static_cast<long long>(fast_range_low_bits) - 1)),
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(wide_range_high_bits)), xb));
}

// The lanes of x with |x| >= 2^13 (the wide range, and beyond; NaN too).
inline __m256i in_wide_range(__m256d x) {
    const __m256i xb = _mm256_and_si256(_mm256_castpd_si256(x), _mm256_set1_epi64x(0x7fffffffffffffffll));
    return _mm256_cmpgt_epi64(xb, _mm256_set1_epi64x(static_cast<long long>(fast_range_high_bits) - 1));
}

// V vectors at once: the cosines of the decided lanes; undecided[v] (bit
// per lane) names the lanes of vector v that must take the scalar function.
// InRange: the caller knows every lane to be within the fast range. Each
// lane's operations are the same whatever V is; several vectors only run
// side by side, so that the processor finds independent work next to each
// step of one long dependency chain.
template <int V, bool InRange = false>
inline void cos4_decided(const __m256d (&x)[V], __m256d (&y)[V], int (&undecided)[V]) {
    const __m256i abs_mask = _mm256_set1_epi64x(0x7fffffffffffffffll);

    __m256d kd[V];
    __m256i k_bits[V];
    alignas(32) std::int64_t idx[V][4];
    for (int v = 0; v < V; ++v) {
        const __m256d t = _mm256_mul_pd(x[v], _mm256_set1_pd(inv_pi_256));
        const __m256d big = _mm256_add_pd(t, _mm256_set1_pd(round_shifter));
        kd[v] = _mm256_sub_pd(big, _mm256_set1_pd(round_shifter));
        k_bits[v] = _mm256_castpd_si256(big);
        _mm256_store_si256(reinterpret_cast<__m256i*>(idx[v]), _mm256_and_si256(k_bits[v], _mm256_set1_epi64x(511)));
    }
    // n = nh + nl = k pi/256 - x: the short reduction without k c4, and the
    // full one of the fast path for the lanes with k a multiple of 128.
    __m256d nh[V];
    __m256d nl[V];
    __m256d s1_lo[V];
    __m256d k_c3[V];
    __m256i near_axis[V];
    __m256i any_near_axis = _mm256_setzero_si256();
    for (int v = 0; v < V; ++v) {
        const __m256d a = _mm256_sub_pd(_mm256_mul_pd(kd[v], _mm256_set1_pd(cw_c1)), x[v]);
        const Pair4 s1 = two_sum4(a, _mm256_mul_pd(kd[v], _mm256_set1_pd(cw_c2)));
        k_c3[v] = _mm256_mul_pd(kd[v], _mm256_set1_pd(cw_c3));
        nh[v] = s1.hi;
        s1_lo[v] = s1.lo;
        nl[v] = _mm256_add_pd(s1.lo, k_c3[v]);
        near_axis[v] =
            _mm256_cmpeq_epi64(_mm256_and_si256(k_bits[v], _mm256_set1_epi64x(127)), _mm256_setzero_si256());
        any_near_axis = _mm256_or_si256(any_near_axis, near_axis[v]);
    }
    // One test for all V vectors; a vector without such a lane blends
    // nothing in.
    if (!_mm256_testz_si256(any_near_axis, any_near_axis)) {
        for (int v = 0; v < V; ++v) {
            const Pair4 s2 = two_sum4(nh[v], k_c3[v]);
            const __m256d tail =
                _mm256_add_pd(_mm256_add_pd(s1_lo[v], s2.lo), _mm256_mul_pd(kd[v], _mm256_set1_pd(cw_c4)));
            const Pair4 full = fast_two_sum4(s2.hi, tail);
            nh[v] = _mm256_blendv_pd(nh[v], full.hi, _mm256_castsi256_pd(near_axis[v]));
            nl[v] = _mm256_blendv_pd(nl[v], full.lo, _mm256_castsi256_pd(near_axis[v]));
        }
    }
    // The lanes of the wide range take the scalar path's wide reduction
    // (sin_cos_fast.h), within 2^-103 |n| + 2^-149.79 of n: better than
    // both bounds above ask for, next to an axis and away from it.
    __m256i wide[V];
    __m256i any_wide = _mm256_setzero_si256();
    for (int v = 0; v < V; ++v) {
        wide[v] = in_wide_range(x[v]);
        any_wide = _mm256_or_si256(any_wide, wide[v]);
    }
    if (!_mm256_testz_si256(any_wide, any_wide)) {
        for (int v = 0; v < V; ++v) {
            const __m256d a = _mm256_sub_pd(_mm256_mul_pd(kd[v], _mm256_set1_pd(cw_wide_c1)), x[v]);
            const Pair4 s1 = two_sum4(a, _mm256_mul_pd(kd[v], _mm256_set1_pd(cw_wide_c2)));
            const Pair4 s2 = two_sum4(s1.hi, _mm256_mul_pd(kd[v], _mm256_set1_pd(cw_wide_c3)));
            const Pair4 s3 = two_sum4(s2.hi, _mm256_mul_pd(kd[v], _mm256_set1_pd(cw_wide_c4)));
            const __m256d tail = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(s1.lo, s2.lo), s3.lo),
                                               _mm256_mul_pd(kd[v], _mm256_set1_pd(cw_wide_c5)));
            const Pair4 full = fast_two_sum4(s3.hi, tail);
            nh[v] = _mm256_blendv_pd(nh[v], full.hi, _mm256_castsi256_pd(wide[v]));
            nl[v] = _mm256_blendv_pd(nl[v], full.lo, _mm256_castsi256_pd(wide[v]));
        }
    }

    for (int v = 0; v < V; ++v) {
        // Table rows {cos hi, cos lo, sin hi, sin lo}: four loads and a transpose.
        const __m256d e0 = _mm256_load_pd(&cos_sin_table[idx[v][0]].cos_hi);
        const __m256d e1 = _mm256_load_pd(&cos_sin_table[idx[v][1]].cos_hi);
        const __m256d e2 = _mm256_load_pd(&cos_sin_table[idx[v][2]].cos_hi);
        const __m256d e3 = _mm256_load_pd(&cos_sin_table[idx[v][3]].cos_hi);
        const __m256d t0 = _mm256_unpacklo_pd(e0, e1);
        const __m256d t1 = _mm256_unpackhi_pd(e0, e1);
        const __m256d t2 = _mm256_unpacklo_pd(e2, e3);
        const __m256d t3 = _mm256_unpackhi_pd(e2, e3);
        const __m256d cos_hi = _mm256_permute2f128_pd(t0, t2, 0x20);
        const __m256d sin_hi = _mm256_permute2f128_pd(t0, t2, 0x31);
        const __m256d cos_lo = _mm256_permute2f128_pd(t1, t3, 0x20);
        const __m256d sin_lo = _mm256_permute2f128_pd(t1, t3, 0x31);

        const __m256d ph = _mm256_mul_pd(nh[v], nh[v]);
        const __m256d r2lo = _mm256_mul_pd(_mm256_add_pd(nh[v], nh[v]), nl[v]);
        const __m256d ph2 = _mm256_mul_pd(ph, ph);
        const __m256d cpoly = _mm256_sub_pd(_mm256_set1_pd(inv24), _mm256_mul_pd(ph, _mm256_set1_pd(inv720)));
        const __m256d mc =
            _mm256_add_pd(_mm256_mul_pd(ph, _mm256_set1_pd(-0.5)),
                          _mm256_sub_pd(_mm256_mul_pd(ph2, cpoly), _mm256_mul_pd(r2lo, _mm256_set1_pd(0.5))));
        const __m256d spoly = _mm256_sub_pd(_mm256_set1_pd(inv120), _mm256_mul_pd(ph, _mm256_set1_pd(inv5040)));
        const __m256d sigma = _mm256_add_pd(
            _mm256_mul_pd(ph, _mm256_set1_pd(m_inv6)),
            _mm256_add_pd(_mm256_mul_pd(r2lo, _mm256_set1_pd(m_inv6)), _mm256_mul_pd(ph2, spoly)));

        const Pair4 sn = two_product4(sin_hi, nh[v]);
        const __m256d am =
            _mm256_add_pd(sn.lo, _mm256_add_pd(_mm256_mul_pd(sin_hi, nl[v]), _mm256_mul_pd(sin_lo, nh[v])));
        // |Ch| > |sh| unless Ch = 0 (a quarter turn), where Fast2Sum is exact
        // as well: away from the axes |Ch| >= sin(pi/256) > 2^-6.36 while
        // |sh| <= |nh| < 2^-7.34.
        const Pair4 u1 = fast_two_sum4(cos_hi, sn.hi);
        const __m256d large = _mm256_add_pd(_mm256_mul_pd(cos_hi, mc), _mm256_mul_pd(sn.hi, sigma));
        const __m256d small =
            _mm256_add_pd(_mm256_add_pd(u1.lo, cos_lo), _mm256_add_pd(am, _mm256_mul_pd(am, sigma)));
        const __m256d low = _mm256_add_pd(large, small);

        // Decided when u1.hi + (low - e) and u1.hi + (low + e) round alike.
        const __m256d e =
            _mm256_mul_pd(_mm256_and_pd(u1.hi, _mm256_castsi256_pd(abs_mask)), _mm256_set1_pd(lean_test_factor));
        const __m256d below = _mm256_add_pd(u1.hi, _mm256_sub_pd(low, e));
        const __m256d above = _mm256_add_pd(u1.hi, _mm256_add_pd(low, e));
        __m256d decided = _mm256_cmp_pd(below, above, _CMP_EQ_OQ);
        if constexpr (!InRange) decided = _mm256_and_pd(decided, _mm256_castsi256_pd(in_fast_range(x[v])));

        undecided[v] = (~_mm256_movemask_pd(decided)) & 0xf;
        y[v] = above;
    }
}

// The undecided lanes of y, from the scalar function.
inline __m256d cos4_settle(__m256d x, __m256d y, int undecided) {
    alignas(32) double xs[4];
    alignas(32) double ys[4];
    _mm256_store_pd(xs, x);
    _mm256_store_pd(ys, y);
    cos_lanes(static_cast<unsigned>(undecided), xs, ys);
    return _mm256_load_pd(ys);
}

// cos of each lane of V vectors, bit for bit crmath::cos.
template <int V, bool InRange = false>
inline void cos4_many(const __m256d (&x)[V], __m256d (&y)[V]) {
    int undecided[V];
    cos4_decided<V, InRange>(x, y, undecided);
    for (int v = 0; v < V; ++v) {
        if (undecided[v] != 0) y[v] = cos4_settle(x[v], y[v], undecided[v]);
    }
}

// cos of each lane, bit for bit crmath::cos.
template <bool InRange = false>
inline __m256d cos4(__m256d x) {
    const __m256d xs[1] = {x};
    __m256d y[1];
    cos4_many<1, InRange>(xs, y);
    return y[0];
}

}  // namespace
}  // namespace crmath::detail

#endif
