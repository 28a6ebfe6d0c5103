// The cosines of a progression, four lanes at a time with AVX2: for each
// lane's X and j = 1..512, the correctly rounded cos of y_j = (j X) / Md
// (each product and quotient rounded once, as the caller forms them), bit
// for bit crmath::cos(y_j). For files compiled with -mavx2 -mfma only, on
// processors that have both; internal linkage throughout, as in
// cos4_avx2.h, whose pair operations it uses.
//
// Instead of reducing every y_j, the lanes rotate. With theta = X / Md
// (a real number) and j = 32 a + b,
//   e^(i j theta) = e^(i 32 a theta) e^(i b theta),
// and both factors come from two small tables per lane, high[a] (a <= 16)
// and low[b] (b <= 31), built once per four points by multiplying
// double-double complex numbers, starting from e^(i theta) itself. Then
// y_j = j theta - eps_j with eps_j known to about 2^-92 (below), and
//   cos y_j = cos(j theta) + eps_j sin(j theta) + R,  |R| <= eps_j^2 / 2,
// with cos(j theta) = Re(high[a] low[b]) in double-double and sin(j theta)
// in plain double. About forty vector operations per four cosines and no
// long dependency chain, where the reduction and the polynomial of cos4
// take three times as many. A rounding test with an absolute bound decides
// nearly every lane; the rest (cosines near zero, mostly) take the scalar
// crmath::cos of y_j.
//
// Where it applies (progression_start checks each lane): theta = 0 or
// 2^-30 <= |theta_h| <= 4 (theta_h = RN(theta)), and 1 <= |Md| <= 2^20.
// Then |j theta| <= 2^11, and every nonzero quantity below stays far above
// 2^-1022 but for products of the tables' low parts, which the bounds
// already count as lost; flush-to-zero and denormals-are-zero change
// nothing that matters.
//
// eps_j. p = RN(j X) and pe = j X - p exactly (TwoProduct). With Md = +-2^k
// the caller's y_j = p (1/Md) exactly, so j theta = y_j + pe / Md and
// eps_j = pe (1/Md), exact. Otherwise y_j = RN(p / Md), r = p - y_j Md
// exactly (the remainder of a rounded quotient is a double; one fused
// multiply-add gives it), j theta = y_j + (pe + r) / Md and
// eps_j = RN(RN(pe + r) RN(1/Md)), within 3.1 * 2^-53 |eps_j|. Either way
// |eps_j| <= 2^-53 (|y_j| + |p / Md|) < 2^-41.
//
// e^(i theta) (cis4). theta = th + tl + tr: th = RN(theta); tl = 0 for
// Md = +-2^k, else RN(RN(X - th Md) / Md) with the remainder exact, so
// |tl| <= 2^-51 and |tr| <= 2^-53 |tl| < 2^-104. As in sin_cos_fast.h,
// k = the integer nearest th 256/pi (|k| <= 326) and n = k pi/256 - theta,
// |n| < 2^-7.34:
//   a = k c1 - th (exact), (s, se) = TwoSum(a, k c2) (exact),
//   lowsum = RN(RN(se + k c3) + RN(k c4 - tl)): |se + k c3| < 2^-60.4 and
//     |k c4 - tl| < 2^-50.9, so the roundings add at most 2^-113.4,
//     2^-104 and 2^-103.9; with tr and k (pi/256 - c1 - c2 - c3 - c4) the
//     error is below 2^-102.4;
//   (nh, nl) = TwoSum(s, lowsum), exact: |nl| <= 2^-61, |nh| < 2^-7.34.
// cos nh and sin nh, with (ph, pl) = TwoProduct(nh, nh) (nh^2 exactly):
//   cos nh = 1 - ph/2 - pl/2 + nh^4/24 + w: nh^4 = q + ql with
//     (q, qe) = TwoProduct(ph, ph), ql = RN(qe + RN(2 ph pl)) (pl^2 left
//     out: 2^-135); nh^4/24 = u + ul in double-double with 1/24 split in
//     two; w = RN(RN(q ph) P), P = -1/720 + ph (1/40320 - ph/3628800), is
//     below 2^-53.5 and within 6 * 2^-53 of its value: 2^-104; the omitted
//     nh^12/12! is below 2^-117. (s, se) = Fast2Sum(-ph/2, u),
//     dl = RN(RN(RN(se - pl/2) + ul) + w) adds 2^-106.3, (ch, c) =
//     Fast2Sum(1, s), cl = RN(c + dl) 2^-105.9: below 2^-103 in all;
//   sin nh = nh - nh^3/6 + nh^5/120 + wz: nh^3 = t3 + t3l and nh^5 = t5 + t5l
//     by TwoProducts, each divided by its constant in double-double (v + vl
//     and x + xl), wz = RN(RN(t5 ph) Q), Q = -1/5040 + ph (1/362880 -
//     ph/39916800), below 2^-63.6 with 2^-113.7, the omitted nh^13/13! below
//     2^-128; (x2, x2e) = Fast2Sum(v, x), (sh, s0) = Fast2Sum(nh, x2),
//     sl = RN(s0 + RN(RN(x2e + vl) + RN(xl + wz))): below 2^-112 in all.
//   cos n = cos nh - nl sin nh and sin n = sin nh + nl cos nh, up to
//     nl^2/2 < 2^-123, added as RN(cl - RN(sh nl)) and RN(sl + RN(ch nl)):
//     2^-105.9 and 2^-112. With n's 2^-102.4: cos n within 2^-101.6 and
//     sin n within 2^-102.3.
// e^(i theta) = (C + i S) e^(-i n), (C, S) the table's cos and sin of
// k pi/256 (2^-107 each), by the complex product below: each part within
// 2^-100.9 + 2^-106 + 2^-101.1 < 2^-99.9, so |cis4 - e^(i theta)| < 2^-99.4.
//
// The complex product of two double-double complex numbers z, w (parts at
// most 1 + 2^-88, low parts at most 2^-52): for the real part
// (p1, p1e) = TwoProduct(zc, wc), (p2, p2e) = TwoProduct(zs, ws),
// (h, he) = TwoSum(p1, -p2), lo = RN(RN(he + RN(p1e - p2e)) +
// RN(RN(zc wc.lo + zc.lo wc) - RN(zs ws.lo + zs.lo ws))) and the pair
// TwoSum(h, lo); the imaginary part alike. The left-out products of low
// parts add 2^-104, the roundings in lo 3.25 * 2^-103: each part within
// 2^-101.1, the product within mu = 2^-100.6 of z w.
//
// The tables. low[b] = low[b-1] low[1], high[1] = low[31] low[1],
// high[a] = high[a-1] high[1]; each product adds the errors of its factors
// and mu (the moduli stay within 2^-88 of 1):
//   |low[b] - e^(i b theta)| <= 31 * 2^-99.4 + 30 * 2^-100.6 < 2^-93.5,
//   |high[1] - e^(i 32 theta)| < 2^-93.4,
//   |high[a] - e^(i 32 a theta)| <= 16 * 2^-93.4 + 15 mu < 2^-89.3.
//
// Evaluation at j, with A = high[a], B = low[b]:
//   (p1, p1e) = TwoProduct(Ac, Bc), (p2, p2e) = TwoProduct(As, Bs),
//   (h, he) = TwoSum(p1, -p2),
//   lo = RN(RN(RN(he + RN(p1e - p2e)) + cross) + RN(sj eps_j)), cross the
//     four products of a high and a low part as above, sj = RN(RN(As Bc) +
//     RN(Ac Bs)).
// |h + lo - cos y_j| <= E0 with
//   eps_j^2 / 2 (the cosine of eps_j left out)              < 2^-83,
//   |A B - e^(i j theta)|                                    < 2^-89.2,
//   the real part's low products and roundings              < 2^-100,
//   |sj - sin(j theta)| <= 2^-50.1, times |eps_j|           < 2^-91.1,
//   eps_j's own error (general Md), times |sj|              < 2^-92.4,
//   the roundings of sj eps_j and of lo's last addition     < 2^-93,
// so E0 < 2^-82.9.
//
// Rounding test. With E = 2^-81, RN(lo - E) <= lo - E + 2^-53 (|lo| + E) <
// lo - E + 2^-93.9, so h + RN(lo - E) < h + lo - E0 <= cos y_j, and likewise
// h + RN(lo + E) > cos y_j. Rounding is monotonic, so when
// RN(h + RN(lo - E)) equals RN(h + RN(lo + E)), that is RN(cos y_j). It
// fails where cos y_j lies within 2^-81 of a midpoint between doubles: about
// once in 2^27 for |cos y_j| >= 1/2, and for nearly every cosine below
// 2^-27, which the scalar function then decides.
#pragma once

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstdint>

#include "crmath/sin_cos/cos4_avx2.h"
#include "crmath/sin_cos/sin_cos_constants.h"
#include "crmath/sin_cos/trig_tables.h"

namespace crmath::detail {
namespace {

// A complex number of four lanes, each part a double-double.
struct Cis4 {
    Pair4 c, s;
};

inline __m256d mul4(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
inline __m256d add4(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
inline __m256d sub4(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
inline __m256d set4(double a) { return _mm256_set1_pd(a); }

// Re(z w) as hi + lo, lo not yet added into hi: the real part of the
// complex product below, which the evaluation at j also takes as it is.
inline Pair4 real_of_product4(const Cis4& z, const Cis4& w) {
    const Pair4 p1 = two_product4(z.c.hi, w.c.hi);
    const Pair4 p2 = two_product4(z.s.hi, w.s.hi);
    const Pair4 re = two_sum4(p1.hi, sub4(_mm256_setzero_pd(), p2.hi));
    const __m256d cross =
        sub4(add4(mul4(z.c.hi, w.c.lo), mul4(z.c.lo, w.c.hi)), add4(mul4(z.s.hi, w.s.lo), mul4(z.s.lo, w.s.hi)));
    return {re.hi, add4(add4(re.lo, sub4(p1.lo, p2.lo)), cross)};
}

// z w, each part within 2^-101.1 (above).
inline Cis4 cis_product4(const Cis4& z, const Cis4& w) {
    const Pair4 re = real_of_product4(z, w);
    const Pair4 q1 = two_product4(z.s.hi, w.c.hi);
    const Pair4 q2 = two_product4(z.c.hi, w.s.hi);
    const Pair4 im = two_sum4(q1.hi, q2.hi);
    const __m256d im_cross =
        add4(add4(mul4(z.s.hi, w.c.lo), mul4(z.s.lo, w.c.hi)), add4(mul4(z.c.hi, w.s.lo), mul4(z.c.lo, w.s.hi)));
    const __m256d im_lo = add4(add4(im.lo, add4(q1.lo, q2.lo)), im_cross);
    return {two_sum4(re.hi, re.lo), two_sum4(im.hi, im_lo)};
}

// A double-double constant split as hi = RN(v), lo = RN(v - hi) (a plain
// pair, kept here: crmath/core/double_double.h brings inline functions that
// a file compiled for AVX2 must not share).
struct Constant2 {
    double hi, lo;
};
inline constexpr Constant2 inv24_2 = {inv24, 0x1.5555555555555p-59};
inline constexpr Constant2 m_inv6_2 = {m_inv6, -0x1.5555555555555p-57};
inline constexpr Constant2 inv120_2 = {inv120, 0x1.1111111111111p-63};

// (t + tl) c in double-double, for |t| and |c| small enough that the
// products of low parts are far below what the caller needs.
inline Pair4 times_constant4(__m256d t, __m256d tl, Constant2 c) {
    const Pair4 p = two_product4(t, set4(c.hi));
    return {p.hi, add4(p.lo, add4(mul4(t, set4(c.lo)), mul4(tl, set4(c.hi))))};
}

// e^(i (th + tl)) for |th| <= 4, each part within 2^-99.9 (above).
inline Cis4 cis4(__m256d th, __m256d tl) {
    const __m256d t = mul4(th, set4(inv_pi_256));
    const __m256d big = add4(t, set4(round_shifter));
    const __m256d kd = sub4(big, set4(round_shifter));
    alignas(32) std::int64_t idx[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(idx),
                       _mm256_and_si256(_mm256_castpd_si256(big), _mm256_set1_epi64x(511)));

    // n = k pi/256 - theta = nh + nl.
    const __m256d a = sub4(mul4(kd, set4(cw_c1)), th);
    const Pair4 s = two_sum4(a, mul4(kd, set4(cw_c2)));
    const __m256d lowsum = add4(add4(s.lo, mul4(kd, set4(cw_c3))), sub4(mul4(kd, set4(cw_c4)), tl));
    const Pair4 n = two_sum4(s.hi, lowsum);
    const __m256d nh = n.hi;

    const Pair4 p = two_product4(nh, nh);
    const __m256d ph = p.hi;
    const __m256d pl = p.lo;

    // cos nh = ch + cl.
    const Pair4 q2 = two_product4(ph, ph);
    const __m256d ql = add4(q2.lo, mul4(add4(ph, ph), pl));
    const Pair4 u = times_constant4(q2.hi, ql, inv24_2);
    const __m256d P = add4(set4(-inv720), mul4(ph, sub4(set4(inv40320), mul4(ph, set4(inv3628800)))));
    const __m256d w = mul4(mul4(q2.hi, ph), P);
    const Pair4 d = fast_two_sum4(mul4(ph, set4(-0.5)), u.hi);
    const __m256d dl = add4(add4(sub4(d.lo, mul4(pl, set4(0.5))), u.lo), w);
    const Pair4 c1 = fast_two_sum4(set4(1.0), d.hi);
    const __m256d cl = add4(c1.lo, dl);

    // sin nh = sh + sl.
    const Pair4 t3 = two_product4(nh, ph);
    const __m256d t3l = add4(t3.lo, mul4(nh, pl));
    const Pair4 t5 = two_product4(t3.hi, ph);
    const __m256d t5l = add4(t5.lo, add4(mul4(t3.hi, pl), mul4(t3l, ph)));
    const Pair4 v = times_constant4(t3.hi, t3l, m_inv6_2);
    const Pair4 x = times_constant4(t5.hi, t5l, inv120_2);
    const __m256d Q = add4(set4(-inv5040), mul4(ph, sub4(set4(inv362880), mul4(ph, set4(inv39916800)))));
    const __m256d wz = mul4(mul4(t5.hi, ph), Q);
    const Pair4 x2 = fast_two_sum4(v.hi, x.hi);
    const Pair4 s0 = fast_two_sum4(nh, x2.hi);
    const __m256d sl = add4(s0.lo, add4(add4(x2.lo, v.lo), add4(x.lo, wz)));

    // e^(-i n) = cos n - i sin n, with nl.
    const Pair4 cos_n = fast_two_sum4(c1.hi, sub4(cl, mul4(s0.hi, n.lo)));
    const Pair4 sin_n = fast_two_sum4(s0.hi, add4(sl, mul4(c1.hi, n.lo)));
    const __m256d zero = _mm256_setzero_pd();
    const Cis4 minus_n = {cos_n, {sub4(zero, sin_n.hi), sub4(zero, sin_n.lo)}};

    // The table's cos and sin of k pi/256: four rows and a transpose.
    const __m256d e0 = _mm256_load_pd(&cos_sin_table[idx[0]].cos_hi);
    const __m256d e1 = _mm256_load_pd(&cos_sin_table[idx[1]].cos_hi);
    const __m256d e2 = _mm256_load_pd(&cos_sin_table[idx[2]].cos_hi);
    const __m256d e3 = _mm256_load_pd(&cos_sin_table[idx[3]].cos_hi);
    const __m256d t0 = _mm256_unpacklo_pd(e0, e1);
    const __m256d t1 = _mm256_unpackhi_pd(e0, e1);
    const __m256d t2 = _mm256_unpacklo_pd(e2, e3);
    const __m256d tt3 = _mm256_unpackhi_pd(e2, e3);
    const Cis4 turn = {{_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, tt3, 0x20)},
                       {_mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, tt3, 0x31)}};
    return cis_product4(turn, minus_n);
}

inline constexpr int progression_low_count = 32;
inline constexpr int progression_high_count = 17;  // j <= 512 = 16 * 32
inline constexpr double progression_test_bound = 0x1p-81;

// One group of four lanes: the arguments and the two rotation tables.
struct Progression {
    __m256d X;
    __m256d Md;
    __m256d inv_Md;
    bool by_reciprocal;
    Cis4 low[progression_low_count];
    Cis4 high[progression_high_count];
};

// Sets up the progression of the four lanes X[0..3] for j = 1..N
// (N <= 512): false when a lane lies outside where it applies (see the
// top), and the caller must take another way. by_reciprocal: Md = +-2^k,
// the caller's y_j being (j X) * (1/Md).
inline bool progression_start(Progression& g, __m256d X, double Md, bool by_reciprocal, std::int32_t N) {
    const double abs_Md = Md < 0.0 ? -Md : Md;
    if (!(abs_Md >= 1.0 && abs_Md <= 0x1p20) || N > 512) return false;
    g.X = X;
    g.Md = set4(Md);
    g.inv_Md = set4(1.0 / Md);
    g.by_reciprocal = by_reciprocal;
    __m256d th;
    __m256d tl;
    if (by_reciprocal) {
        th = mul4(X, g.inv_Md);
        tl = _mm256_setzero_pd();
    } else {
        th = _mm256_div_pd(X, g.Md);
        tl = _mm256_div_pd(_mm256_fnmadd_pd(th, g.Md, X), g.Md);
    }
    const __m256d abs_th = _mm256_andnot_pd(set4(-0.0), th);
    const __m256d usable = _mm256_or_pd(
        _mm256_cmp_pd(abs_th, _mm256_setzero_pd(), _CMP_EQ_OQ),
        _mm256_and_pd(_mm256_cmp_pd(abs_th, set4(0x1p-30), _CMP_GE_OQ), _mm256_cmp_pd(abs_th, set4(4.0), _CMP_LE_OQ)));
    if (_mm256_movemask_pd(usable) != 0xf) return false;

    const __m256d zero = _mm256_setzero_pd();
    const Cis4 one = {{set4(1.0), zero}, {zero, zero}};
    g.low[0] = one;
    g.low[1] = cis4(th, tl);
    const int lows = N < progression_low_count - 1 ? N : progression_low_count - 1;
    for (int b = 2; b <= lows; ++b) g.low[b] = cis_product4(g.low[b - 1], g.low[1]);
    g.high[0] = one;
    const int highs = N / progression_low_count;
    if (highs >= 1) g.high[1] = cis_product4(g.low[progression_low_count - 1], g.low[1]);
    for (int a = 2; a <= highs; ++a) g.high[a] = cis_product4(g.high[a - 1], g.high[1]);
    return true;
}

// cos((j X) / Md) of each lane, 1 <= j <= N, bit for bit crmath::cos.
inline __m256d progression_cos(const Progression& g, std::int32_t j) {
    const Cis4& A = g.high[j >> 5];
    const Cis4& B = g.low[j & 31];
    const __m256d jv = set4(static_cast<double>(j));
    const __m256d p = mul4(jv, g.X);
    const __m256d pe = _mm256_fmsub_pd(jv, g.X, p);
    __m256d eps;
    if (g.by_reciprocal) {
        eps = mul4(pe, g.inv_Md);
    } else {
        const __m256d y = _mm256_div_pd(p, g.Md);
        eps = mul4(add4(pe, _mm256_fnmadd_pd(y, g.Md, p)), g.inv_Md);
    }

    const Pair4 h = real_of_product4(A, B);
    const __m256d sj = add4(mul4(A.s.hi, B.c.hi), mul4(A.c.hi, B.s.hi));
    const __m256d lo = add4(h.lo, mul4(sj, eps));

    const __m256d E = set4(progression_test_bound);
    const __m256d below = add4(h.hi, sub4(lo, E));
    const __m256d above = add4(h.hi, add4(lo, E));
    const int undecided = (~_mm256_movemask_pd(_mm256_cmp_pd(below, above, _CMP_EQ_OQ))) & 0xf;
    if (undecided == 0) return above;
    const __m256d y = g.by_reciprocal ? mul4(p, g.inv_Md) : _mm256_div_pd(p, g.Md);
    return cos4_settle(y, above, undecided);
}

}  // namespace
}  // namespace crmath::detail

#endif
