// The fast path of sin and cos: Cody-Waite reduction to a multiple of pi/256
// plus a small remainder, a double-double evaluation from a table, and a
// rounding test. The AVX-512 version (cos_many_avx512.cpp) performs exactly
// these operations, in this order, lane by lane (the branch between the two
// reductions becomes a blend); any change here must be made there too (the
// tests compare them bit by bit). The AVX2 version evaluates more leanly,
// with its own bound and test (cos_many_avx2.cpp).
//
// Both functions go through one evaluation: for x = k pi/256 + r,
//   cos x = cos(j pi/256 + r) with j = k mod 512,
//   sin x = cos(x - pi/2) = cos(j pi/256 + r) with j = (k - 128) mod 512,
// so sin is the cosine at an index shifted by a quarter turn.
//
// Range. The fast path takes 2^-27 <= |x| < 2^16: the fast range up to 2^13
// with the reduction below, the wide range [2^13, 2^16) with its own (see
// "Wide range" below); the evaluation and the rounding test are the same.
// In the fast range |k| <= 2^13 * 256/pi + 1 < 2^19.35, below the 2^20 for
// which the Cody-Waite products are exact (trig_tables.h). Below 2^-27 the
// results are decided exactly by the callers; from 2^16 on the accurate
// path reduces by the bits of 2/pi.
//
// Reduction. t = RN(x * RN(256/pi)) differs from x 256/pi by at most
// 2^-52 |t| < 2^-32.6, so k = nearest integer to t satisfies
// |x - k pi/256| <= (1/2 + 2^-32.6) pi/256 =: rho, with rho < 2^-7.347.
// k is taken by adding and removing 1.5 * 2^52 (|t| < 2^51: the sum has
// ulp 1, rounds to nearest-even, and its low mantissa bits are k + 2^51).
// The evaluation works with n = -r = k pi/256 - x, which spares every
// negation below (rounding to nearest is symmetric, so each quantity is the
// exact negative of the one the r form would compute).
//   a = k c1 - x is exact: k c1 is exact and, for k != 0, x lies within a
//       factor 2 of it (Sterbenz);
//   (s1, e1) = TwoSum(a, k c2): exact, k c2 being exact.
// Then two cases, told apart by k mod 128 (a branch the processor predicts:
// the second case comes once in 128 on spread-out arguments).
//
// k not a multiple of 128: x lies at least pi/256 - rho > 2^-7.35 from every
// multiple of pi/2, so |y| >= sin(pi/256 - rho) > 2^-7.35 and only the absolute
// error of n matters. n = nh + nl with nh = s1 and
//   nl = e1 + RN(k c3 + RN(k c4)),
// where k c3 is exact, |k c3 + k c4| <= 2^19.35 * 2^-70.4 < 2^-51, its two
// roundings (2^-133 and half an ulp of a value below 2^-51) and k delta stay
// below 2^-103.9, and the last addition (|e1| <= 2^-61) errs by at
// most 2^-53 (2^-51 + 2^-61) < 2^-103.9: |n - nh - nl| < 2^-102.5, which is
// below 2^-95 |y|. The pair is not normalised (|nl| < 2^-50.9 may exceed half
// an ulp of nh), which the evaluation below allows: it uses nl only in terms
// whose absolute errors are bounded, and every such bound below holds with
// |nl| < 2^-50.9 (nl^2 < 2^-101.8 is left out of r^2).
//
// k a multiple of 128 (and k = 0): near a multiple of pi/2 the result is
// about r, so the error must be small relative to r. The full reduction:
//   (s2, e2) = TwoSum(s1, k c3): exact;
//   tail = (e1 + e2) + RN(k c4);  (nh, nl) = Fast2Sum(s2, tail).
// Fast2Sum is exact here: |tail| < ulp(s2)/2 + 2^-105 + 2^-79 (bounds below)
// while |s2| >= |r| - |tail|, and |r| >= 2^-67.49 for k != 0 (no double
// below 2^13 is closer to a nonzero multiple of pi/256; trig_tables.h), |r| =
// |x| >= 2^-27 for k = 0.
// So n = nh + nl errs only by the roundings in tail and by k (c4 + delta):
//   |k c4| <= 2^19.35 * 2^-98.47 = 2^-79.1, rounded with error <= 2^-133;
//   |k delta| < 2^19.349 * 2^-152.35 < 2^-133 (|k| <= 2^13 * 256/pi + 1);
//   the rounding of (e1 + e2) + k c4 is at most 2^-53 of its size, which is
//   at most 2^-53 |s2| + 2^-105 + 2^-79.1.
// Here s1 = O(2^-51) and |r| >= 2^-60.49 (the smallest distance of a double
// below 2^13 to a nonzero multiple of pi/2, found by the table generator),
// so the error is at most 3 * 2^-132.5 < 2^-70.5 |r| (and 0 for k = 0).
//
// Wide range, 2^13 <= |x| < 2^16. t and k as above: |t| < 2^22.35 < 2^51,
// 2^-52 |t| < 2^-29.6, so rho < 2^-7.347 still, and 2^19.35 < |k| < 2^22.35.
// pi/256 = w1 + w2 + w3 + w4 + w5 + delta (cw_wide_c1..c5, trig_tables.h):
// w1..w4 with at most 30 significant bits, so k w1..k w4 are exact, and
// |k w2| < 2^-14.56, |k w3| < 2^-45.39, |k w4| < 2^-76.12, |k w5| < 2^-103.94,
// |k delta| < 2^-161.9. Always the full reduction:
//   a = k w1 - x exact (Sterbenz, as above);
//   (s1, e1) = TwoSum(a, k w2), (s2, e2) = TwoSum(s1, k w3),
//   (s3, e3) = TwoSum(s2, k w4): all exact, so
//   n = s3 + e1 + e2 + e3 + k w5 + k delta;
//   tail = ((e1 + e2) + e3) + RN(k w5); (nh, nl) = Fast2Sum(s3, tail).
// Since s1 = n - k (w3 + w4 + w5 + delta), |e1| <= 2^-53 |s1| <= 2^-53 |n| +
// 2^-98.39; likewise |e2| <= 2^-53 |n| + 2^-129.1, |e3| <= 2^-53 |n| +
// 2^-156.9. The four roundings in tail, each at most 2^-53 of a partial sum
// below 2^-51.4 |n| + 2^-98.36, and k delta leave
//   |n - (s3 + tail)| < 2^-103 |n| + 2^-149.79.
// Every double of the wide range lies at least 2^-61.14 from every multiple
// of pi/256 (trig_tables.h), so |n| >= 2^-61.14 >> |tail| and Fast2Sum is
// exact; nh + nl is normalised (|nl| <= 2^-53 |nh| < 2^-60.3).
// Next to the multiples of pi/2, where |n| >= 2^-52.71 here, the error is
// below 2^-97 |r|, less than the fast range's 2^-70.5; away from them
// (|y| >= 2^-7.35, |r| <= rho) below 2^-102.9 |y|, less than its 2^-95.
// The bound and the rounding test below therefore hold unchanged. The
// nonzero a, s_i, e_i are multiples of 2^-126 (x of 2^-39, k w_i of the
// last bit of w_i), |k w5| > 2^-108 and |nh| > 2^-62, so no subnormal
// appears here either.
//
// Evaluation, with C + S the table's double-double cos and sin of j pi/256
// (each within 2^-107 relative of the true value; exactly 0 and +-1 at
// multiples of pi/2):
//   cos(j pi/256 + r) = C (1 - c) + S n (1 + sigma),
//   c = 1 - cos r = r^2/2 - r^4/24 + r^6/720 - ...,
//   sigma = sin(r)/r - 1 = -r^2/6 + r^4/120 - r^6/5040 + ...
// with |r| <= rho: r^2 <= 2^-14.69, |sigma| <= 2^-17.28, c <= 2^-15.69. The
// first omitted terms are r^8/8! <= 2^-58.76 / 40320 < 2^-74.05 in c and
// r^8/9! < 2^-77.2 relative in sigma (the series alternate with falling
// terms, so each remainder is below its first term).
//   (ph, pl) = TwoProduct(nh, nh); r^2 = ph + r2lo + nl^2, r2lo = pl + (2 nh) nl
//   -c = mch + mcl: mch = -ph/2 (exact), mcl = ph^2 (1/24 - ph/720) - r2lo/2,
//       |mcl| < 2^-33.9, formed with error below 2^-84 plus the omitted
//       2^-74.05.
//   sigma = RN(ph m6 + RN(r2lo m6 + ph^2 (...))), m6 = RN(-1/6): three
//       roundings of at most 2^-53 |sigma| each plus m6's 2^-53.4: at most
//       2^-51.4 * 2^-17.28 < 2^-68.7, plus the omitted 2^-77.2.
//   S n = ah + am: (ah, al) = TwoProduct(Sh, nh), am = al + (Sh nl + Sl nh).
//   -C c = bh + bl + Ch mcl + Cl mch: (bh, bl) = TwoProduct(Ch, mch).
//   S n sigma = RN(ah sigma) + am sigma: error 2^-53 |S n sigma| < 2^-70.3 |S n|.
// The large terms are summed exactly: (u1) = TwoSum(Ch, ah),
// (u2) = TwoSum(bh, RN(ah sigma)), (u3) = Fast2Sum(u1, u2), which is exact
// since |u2| <= 2^-15.6 |C| + 2^-17 |S r| <= |u1| (with C = 0, u2 is just
// S n sigma, below |u1| = |S n|; otherwise |C| <= 2.01 |y| and |y| <= 1.01 |u1|,
// see the bound below). Their errors and the small terms are added in plain
// double: at most ten terms below 2^-33 |y| in all, so that sum errs by less
// than 2^-82 |y|, and (hi, lo) = Fast2Sum(u3, low), exact since |low| is far
// below |u3|.
//
// Bound. Away from multiples of pi/2, |y| >= 2^-7.35 bounds |S r| <= 1.001 |y|
// and |C| <= 2.01 |y|, so the error is at most 2^-68.7 + 2^-70.3 + 2^-82 +
// 2.01 * 2^-74.05 + 2^-77.2 + 2^-95 + ... < 2^-68.1 relative. At a multiple
// of pi/2 (C = 0, S = +-1 exactly; y = -+sin r) it is at most
// 2^-68.7 + 2^-70.3 + 2^-70.5 + 2^-77.2 < 2^-67.99 relative. Hence
// |hi + lo - y| < 2^-67.99 |y| < 2^-67.9 |hi|, and the rounding test below
// uses 2^-67 |hi|.
//
// Rounding test. y rounds to hi when |lo| + err is below half the gap from hi
// to its neighbour on lo's side. That half gap is 2^(E-53) for |hi| in
// [2^E, 2^(E+1)), or 2^(E-54) below a power of two; we use the smaller one
// whenever hi is a power of two. Since the half gap g is a double and RN is
// monotonic, RN(|lo| + err) < g implies |lo| + err < g exactly. y is never a
// midpoint (sin and cos of a nonzero double are transcendental), so "below"
// decides. Every nonzero quantity here lies between 2^-600 (nh is 0 or at
// least 2^-72, a multiple of the last bit of k c2, so ph^2 >= 2^-288) and
// 2^53 (the shifted k): no subnormal appears, so flush-to-zero and
// denormals-are-zero cannot change anything.
#pragma once

#include <cstdint>

#include "crmath/core/double_double.h"
#include "crmath/sin_cos/sin_cos_constants.h"
#include "crmath/sin_cos/trig_tables.h"

namespace crmath::detail {

// n = k pi/256 - x as nh + nl, and the low 32 bits of the pattern of
// k + 1.5 * 2^52, whose low nine bits are k mod 512.
struct Reduction {
    DoubleDouble n;
    unsigned k_bits;
};

// The reduction of x in the fast range (above).
inline Reduction fast_reduction(double x) {
    double t = x * inv_pi_256;
    double big = t + round_shifter;
    double kd = big - round_shifter;
    unsigned k_bits = static_cast<unsigned>(bits_of(big));

    double a = kd * cw_c1 - x;
    DoubleDouble s1 = two_sum(a, kd * cw_c2);
    DoubleDouble n;
    if ((k_bits & 127u) != 0) {
        n = {s1.hi, s1.lo + (kd * cw_c3 + kd * cw_c4)};
    } else {
        DoubleDouble s2 = two_sum(s1.hi, kd * cw_c3);
        double tail = (s1.lo + s2.lo) + kd * cw_c4;
        n = fast_two_sum(s2.hi, tail);
    }
    return {n, k_bits};
}

// The reduction of x in the wide range, 2^13 <= |x| < 2^16 (see the
// comment on the wide range above): always the full one.
inline Reduction wide_reduction(double x) {
    double t = x * inv_pi_256;
    double big = t + round_shifter;
    double kd = big - round_shifter;
    unsigned k_bits = static_cast<unsigned>(bits_of(big));

    double a = kd * cw_wide_c1 - x;
    DoubleDouble s1 = two_sum(a, kd * cw_wide_c2);
    DoubleDouble s2 = two_sum(s1.hi, kd * cw_wide_c3);
    DoubleDouble s3 = two_sum(s2.hi, kd * cw_wide_c4);
    double tail = ((s1.lo + s2.lo) + s3.lo) + kd * cw_wide_c5;
    return {fast_two_sum(s3.hi, tail), k_bits};
}

// cos(j pi/256 - n) as hi + lo, j = (k - offset) mod 512, for a reduction
// of either range: |hi + lo - y| < 2^-67.99 |y| and hi = RN(hi + lo).
template <bool Fused>
inline DoubleDouble sin_cos_of_reduction(Reduction red, unsigned offset) {
    const DoubleDouble n = red.n;
    unsigned j = (red.k_bits - offset) & 511u;
    const CosSinPair& e = cos_sin_table[j];

    DoubleDouble p = two_product_by<Fused>(n.hi, n.hi);
    double r2lo = p.lo + (n.hi + n.hi) * n.lo;
    double ph2 = p.hi * p.hi;
    double mch = p.hi * -0.5;
    double mcl = ph2 * (inv24 - p.hi * inv720) - r2lo * 0.5;
    double sigma = p.hi * m_inv6 + (r2lo * m_inv6 + ph2 * (inv120 - p.hi * inv5040));

    DoubleDouble sn = two_product_by<Fused>(e.sin_hi, n.hi);
    double am = sn.lo + (e.sin_hi * n.lo + e.sin_lo * n.hi);
    DoubleDouble cc = two_product_by<Fused>(e.cos_hi, mch);
    double sns = sn.hi * sigma;

    double small = (e.cos_lo + am) + cc.lo;
    small = small + (e.cos_hi * mcl + e.cos_lo * mch);
    small = small + am * sigma;
    DoubleDouble u1 = two_sum(e.cos_hi, sn.hi);
    DoubleDouble u2 = two_sum(cc.hi, sns);
    DoubleDouble u3 = fast_two_sum(u1.hi, u2.hi);
    double low = ((u1.lo + u2.lo) + u3.lo) + small;
    return fast_two_sum(u3.hi, low);
}

// Evaluates cos(x - offset pi/256) for x in the fast range as hi + lo, with
// |hi + lo - y| < 2^-67.99 |y| and hi = RN(hi + lo).
template <bool Fused>
inline DoubleDouble fast_sin_cos_eval(double x, unsigned offset) {
    return sin_cos_of_reduction<Fused>(fast_reduction(x), offset);
}

// The same for x in the wide range.
template <bool Fused>
inline DoubleDouble wide_sin_cos_eval(double x, unsigned offset) {
    return sin_cos_of_reduction<Fused>(wide_reduction(x), offset);
}

// True and *y = RN(y) when the rounding test decides on the evaluation.
inline bool rounding_test(DoubleDouble res, double* y) {
    std::uint64_t hb = bits_of(res.hi) & 0x7fffffffffffffffull;
    double err = double_of(hb) * rounding_test_factor;
    double half_gap = double_of(hb & 0x7ff0000000000000ull) * 0x1p-53;
    if ((hb & 0x000fffffffffffffull) == 0) half_gap = half_gap * 0.5;
    double lo_abs = double_of(bits_of(res.lo) & 0x7fffffffffffffffull);
    if (lo_abs + err < half_gap) {
        *y = res.hi;
        return true;
    }
    return false;
}

// Fused selects the TwoProduct (same pairs either way, see double_double.h).
// Returns true and sets *y to the correctly rounded cos(x - offset pi/256)
// when the rounding test decides; Wide: x lies in the wide range, else in
// the fast range.
template <bool Fused, bool Wide = false>
inline bool fast_sin_cos(double x, unsigned offset, double* y) {
    return rounding_test(Wide ? wide_sin_cos_eval<Fused>(x, offset) : fast_sin_cos_eval<Fused>(x, offset), y);
}

}  // namespace crmath::detail
