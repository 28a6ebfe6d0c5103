// log10 for binary64, correctly rounded to nearest (ties to even).
//
// Reduction. A positive finite x is decoded from its bits (so a subnormal is
// never read as 0 under denormals-are-zero) as x = 2^E * M * 2^-52 with the
// integer M in [2^52, 2^53). Let i be the top 8 fraction bits of M. For
// i < 128 we take mm = M * 2^-52 in [1, 1.5) and e = E; for i >= 128 we take
// mm = M * 2^-53 in [0.75, 1) and e = E + 1. So x = 2^e * mm, mm in
// [0.75, 1.5), |e| <= 1074, and mm is near 1 exactly when x is.
// The table gives r_i = R_i * 2^-24 close to 1/mm (r = 1 on the two
// intervals that touch 1: i = 0 and i = 255), and
//
//   log10(x) = e log10(2) + (-log10 r_i) + log1p(z) / ln(10),
//   z = mm * r_i - 1, |z| < 2^-8 (checked for every interval by the table
//   generator).
//
// z is exact: mm is a multiple of 2^-53 and r_i of 2^-24, so z is a multiple
// of 2^-77 below 2^-8 in magnitude: Z = z * 2^77 is an integer below 2^69.
//
// Size of the result. Call S the exact log10(x). Then
//   - e = 0 and i in {0, 255}: S = log1p(z)/ln10, with |log1p z| >= |z| (1 - |z|/2);
//   - e = 0, i in 1..127: mm >= 1 + 2^-8, so |S| >= log10(1 + 2^-8) > 2^-8 / ln10 * 0.998,
//     while |z| <= 2^-9 + 2^-23 (half an interval of width 2^-8 over its
//     centre >= 1, plus the rounding of r_i to 25 bits);
//   - e = 0, i in 128..254: mm < 0.998046875, so |S| > 2^-9 / ln10 * 1.0009,
//     while |z| <= 2^-10 / 0.75 + 2^-23 < 2^-9.5;
//   - e != 0: x >= 2 * 0.75 or x < 1.5 / 2, so |S| > log10(4/3) > 0.1249,
//     while |z| < 2^-8.
// So |z| / ln10 <= 1.002 |S| when e = 0, and |z| / ln10 < 2^-8 / 0.1249 /
// ln10 |S| < 2^-6.2 |S| when e != 0.
//
// Two evaluations. The fast one works in double-double and ends with a
// rounding test; when the test cannot decide, the accurate one works in
// fixed point with 192, then 512, fraction bits. log10(x) is rational only
// at x = 10^k, where it is an integer, never a midpoint between two doubles;
// so every other result is at a positive distance from every midpoint and a
// precise enough evaluation decides it. The published exhaustive searches
// for hard cases of log10 over binary64 found none needing more than about
// 2^-120 relative accuracy, far above the 512-bit level.
#include <bit>
#include <cstdint>
#include <limits>

#include "crmath/core/double_double.h"
#include "crmath/core/fixed_point.h"
#include "crmath/crmath.h"
#include "crmath/log10/log10_paths.h"
#include "crmath/log10/log10_tables.h"

namespace crmath::detail {

namespace {

constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 52) - 1;

// Horner's scheme for Q(u) = 1/3 - u/4 + u^2/5 - u^3/6 + u^4/7 - u^5/8 + u^6/9,
// the series of (log1p(u) - u + u^2/2) / u^3 cut after u^6. The coefficients
// are the doubles nearest to 1/k (relative error <= 2^-53 each).
double cubic_factor(double u) {
    constexpr double c3 = 1.0 / 3.0, c4 = -1.0 / 4.0, c5 = 1.0 / 5.0, c6 = -1.0 / 6.0;
    constexpr double c7 = 1.0 / 7.0, c8 = -1.0 / 8.0, c9 = 1.0 / 9.0;
    return c3 + u * (c4 + u * (c5 + u * (c6 + u * (c7 + u * (c8 + u * c9)))));
}

// a + b for double-doubles, |a.lo| <= ulp(a.hi), |b.lo| <= ulp(b.hi); the
// result is normalised (|lo| <= ulp(hi)/2). Error below 2^-104 (|a| + |b|).
DoubleDouble add(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = two_sum(a.hi, b.hi);
    const double lo = s.lo + (a.lo + b.lo);
    return fast_two_sum(s.hi, lo);
}

}  // namespace

Log10Reduced log10_reduce(std::uint64_t x_bits) {
    const int exponent_field = static_cast<int>(x_bits >> 52);
    std::uint64_t M;
    int E;
    if (exponent_field == 0) {
        // Subnormal: x = f * 2^-1074 with f in [1, 2^52). Shift f up until
        // bit 52 is set: M = f * 2^s, x = M * 2^(-1074 - s) = 2^E * M * 2^-52.
        const int s = std::countl_zero(x_bits) - 11;
        M = x_bits << s;
        E = -1022 - s;
    } else {
        M = (x_bits & fraction_mask) | (std::uint64_t{1} << 52);
        E = exponent_field - 1023;
    }
    Log10Reduced a;
    a.i = static_cast<int>((M >> 44) & 0xFF);
    const bool upper = a.i >= 128;
    a.e = upper ? E + 1 : E;
    const std::uint64_t mm_bits = (std::uint64_t{upper ? 1022u : 1023u} << 52) | (M & fraction_mask);
    a.mm = std::bit_cast<double>(mm_bits);
    // mm * r * 2^77 = M * R * 2^(77 - 52 - 24) for i < 128 (times 2), or
    // M * R for i >= 128; M * R < 2^53 * 2^25.
    const unsigned __int128 product = static_cast<unsigned __int128>(M) * log10_reduction[a.i].R;
    const __int128 scaled = static_cast<__int128>(upper ? product : product << 1);
    a.Z = scaled - (static_cast<__int128>(1) << 77);
    return a;
}

// The fast path. All operands stay normal (the smallest nonzero ones are
// z's low part, >= 2^-77, and the products below, >= 2^-160), so the
// flush-to-zero and denormals-are-zero modes cannot change anything.
//
// 1. z = zh + zl exactly: (p, pl) = TwoProduct(mm, r) is mm * r exactly; p
//    lies in [0.99, 1.01], so p - 1 is exact (Sterbenz); TwoSum(p - 1, pl)
//    is exact. |zl| <= 2^-53 |zh|, |zh| <= 2^-8 (zh is z rounded).
// 2. log1p(z) = zh - zh^2/2 + zh^3 Q*(zh) + zl - zh zl + rest, where Q* is
//    the full series behind Q and |rest| <= zh^2 |zl| / (1 - 2^-8) + zl^2
//    <= 2^-69 |zh|.  With u = |zh| <= 2^-8:
//    - zh^2 = s + sl exactly (TwoProduct); -s/2 is exact; (h1, l1) =
//      FastTwoSum(zh, -s/2) is exact since |s/2| <= 2^-9 |zh|;
//    - truncation of the series after u^9: <= u^10/10 <= 2^-75.3 u;
//    - Q is near 1/3, Horner in double with coefficients rounded: relative
//      error <= 2^-51; t = RN(s * zh) adds 2^-52 over zh^3 (s carries 2^-53
//      more), and RN(t * Q) 2^-53: the cubic term, <= u^3/3 * 1.003, is off
//      by <= 2^-50 u^3 / 3 * 1.003 <= 2^-67.5 u;
//    - the correction zl - sl/2 - zh zl + cubic is <= 2^-17.5 u; its three
//      additions and the one into l1 each err by <= 2^-53 * 2^-17.5 u:
//      <= 2^-68.5 u together;
//    - zh zl rounded: <= 2^-114 u.
//    Total for log1p(z): <= (2^-67.5 + 2^-68.5 + 2^-69 + 2^-75.3) u < 2^-66.4 |z|.
// 3. P = (h1 + l1) / ln10 by a double-double product with 1/ln10 (hi + lo,
//    relative error 2^-107): relative error <= 2^-100.
// 4. S = e log10(2) + (-log10 r_i) + P: e * hi is exact (hi has 42 bits,
//    |e| < 2^11); e * lo rounds by <= 2^-53 * 2^-44 |e|; the table value is
//    within 2^-106 of -log10 r_i; the two double-double additions add
//    <= 2^-104 of the sizes of their operands, and those sizes are below
//    4 |S| (the worst case is e = -1: 0.302 + 0.177 against |S| > 0.1249).
// By the bounds on |S| in the header comment, P's error is <= 2^-66.4 *
// 1.002 |S| when e = 0 and < 2^-72 |S| otherwise; all the rest is below
// 2^-95 |S|. So |h + l - S| < 2^-66.3 |S| <= 2^-66.2 |h|.
//
// Rounding test: err = 2^-64 |h| exceeds that bound by more than ulp(l)/2
// (<= 2^-106 |h|), so RN(l + err) >= S - h and RN(l - err) <= S - h; RN being
// monotonic, RN(h + RN(l - err)) <= RN(S) <= RN(h + RN(l + err)). When the
// two ends agree, they are RN(S).
bool log10_fast(const Log10Reduced& a, double* result) {
    const Log10ReductionEntry& entry = log10_reduction[a.i];
    const double r = static_cast<double>(entry.R) * 0x1p-24;  // exact: 25 bits
    const DoubleDouble p = two_product(a.mm, r);
    const DoubleDouble z = two_sum(p.hi - 1.0, p.lo);
    const double zh = z.hi;
    const double zl = z.lo;

    const DoubleDouble sq = two_product(zh, zh);
    const DoubleDouble head = fast_two_sum(zh, -0.5 * sq.hi);
    const double cubic = (sq.hi * zh) * cubic_factor(zh);
    const double correction = ((zl - 0.5 * sq.lo) - zh * zl) + cubic;
    const double log1p_lo = head.lo + correction;

    // (head.hi + log1p_lo) * (1/ln10).
    const DoubleDouble q = two_product(head.hi, inv_ln10_hi);
    const double q_lo = q.lo + (head.hi * inv_ln10_lo + log1p_lo * inv_ln10_hi);
    const DoubleDouble P = fast_two_sum(q.hi, q_lo);

    const double e = static_cast<double>(a.e);
    const DoubleDouble scale = {e * log10_of_2_hi, e * log10_of_2_lo};
    const DoubleDouble table = {entry.minus_log10_r_hi, entry.minus_log10_r_lo};
    const DoubleDouble S = add(add(scale, table), P);

    const double err = (S.hi < 0 ? -S.hi : S.hi) * 0x1p-64;
    const double up = S.hi + (S.lo + err);
    const double down = S.hi + (S.lo - err);
    if (up != down) return false;
    *result = up;
    return true;
}

namespace {

// The accurate path with W fraction words; u = 2^(-64 W).
//
// 1. w = |z| exactly in two words (z * 2^128 = Z * 2^51 < 2^120).
// 2. log1p(z) = +-(w -+ w^2 a_2) with a_k = 1/k -+ w a_(k+1) for k = 2..K-1,
//    a_K = 1/K, K = 8 W (upper signs for z > 0; for z < 0 all signs are +
//    and the result negative). Every a_k lies in (0, 1): 1/k >= 2^-6 > w.
//    Truncating the series after w^K leaves <= w^(K+1) / ((K+1)(1 - w)) <
//    2^(-8 K - 8) < u / 256. Each 1/k is the table value cut to W words
//    (error < u), each product is cut to W words (error < u), so the error
//    of a_k is < 2u + w err(a_(k+1)) < 2.01 u; then w a_2 errs by
//    < 2.01 u w + u and w (w a_2) by < 1.01 u: log1p(z) is within 1.02 u.
// 3. P = log1p(z) / ln10: the product with 1/ln10 (< 0.435, cut to W words,
//    error < u) and its truncation give an error < 0.435 * 1.02 u + 2^-8 u + u
//    < 1.5 u.
// 4. -log10 r_i cut to W words: error < u; e log10(2): |e| times a value
//    with error < u, multiplied exactly.
// The sum is exact in fixed point, so the total error is < (|e| + 2.5) u; we
// take delta = (|e| + 4) u and decide when A - delta and A + delta round to
// the same double.
//
// Every value here is a Fixed<W> (core/fixed_point.h). The a_k, w a_k and
// log1p(z) stay in [0, 1) as computed, not only as exact values: a
// truncated product is at most the exact one, below w < 2^-8, so a_k lies
// between 1/64 - u - 2^-8 > 0 and 1/2 + 2^-8, and w - w (w a_2) is at least
// 0. The sum carries the sign in two's complement over the W + 1 words.
template <int W>
bool accurate(const Log10Reduced& a, double* result) {
    static_assert(W >= 2 && 8 * W <= log10_max_inverse && W <= log10_fixed_words);
    constexpr int K = 8 * W;
    const bool negative_z = a.Z < 0;
    const unsigned __int128 magnitude =
        static_cast<unsigned __int128>(negative_z ? -a.Z : a.Z) << 51;
    Fixed<W> w{};
    w.w[1] = static_cast<std::uint64_t>(magnitude >> 64);
    w.w[2] = static_cast<std::uint64_t>(magnitude);

    // log1p(z) as a magnitude L, with the sign of z.
    Fixed<W> L{};
    if (magnitude != 0) {
        Fixed<W> acc = fixed_from_fraction<W>(inverse_fixed[K - 2]);
        for (int k = K - 1; k >= 2; --k) {
            const Fixed<W> t = fixed_mul(w, acc);
            const Fixed<W> inverse = fixed_from_fraction<W>(inverse_fixed[k - 2]);
            acc = negative_z ? fixed_add(inverse, t) : fixed_sub(inverse, t);
        }
        const Fixed<W> t = fixed_mul(w, fixed_mul(w, acc));
        L = negative_z ? fixed_add(w, t) : fixed_sub(w, t);
    }
    const Fixed<W> P = fixed_mul(L, fixed_from_fraction<W>(inv_ln10_fixed));

    const std::uint64_t abs_e = static_cast<std::uint64_t>(a.e < 0 ? -a.e : a.e);
    const Fixed<W> scale = fixed_mul_small(fixed_from_fraction<W>(log10_of_2_fixed), abs_e);
    const Fixed<W> table = fixed_from_fraction<W>(minus_log10_r_fixed[a.i]);
    Fixed<W> sum{};
    sum = fixed_add(sum, a.e < 0 ? fixed_negate(scale) : scale);
    sum = fixed_add(sum, a.i >= log10_reduction_entries / 2 ? fixed_negate(table) : table);
    sum = fixed_add(sum, negative_z ? fixed_negate(P) : P);

    Fixed<W> delta{};
    delta.w[W] = abs_e + 4;
    const double rounded_low = signed_fixed_to_double(fixed_sub(sum, delta));
    const double rounded_high = signed_fixed_to_double(fixed_add(sum, delta));
    *result = signed_fixed_to_double(sum);
    return std::bit_cast<std::uint64_t>(rounded_low) == std::bit_cast<std::uint64_t>(rounded_high);
}

}  // namespace

bool log10_accurate(const Log10Reduced& a, int words, double* result) {
    return words == 3 ? accurate<3>(a, result) : accurate<8>(a, result);
}

}  // namespace crmath::detail

namespace crmath {

double log10(double x) {
    using namespace detail;
    constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
    constexpr std::uint64_t plus_infinity_bits = 0x7FF0000000000000u;
    const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t magnitude = b & ~sign_bit;
    if (magnitude > plus_infinity_bits) return x + x;  // NaN, quieted
    if (magnitude == 0) return -std::numeric_limits<double>::infinity();
    if ((b & sign_bit) != 0) return std::numeric_limits<double>::quiet_NaN();
    if (b == plus_infinity_bits) return x;
    // log10(1) = +0 exactly; every other result is nonzero.
    if (b == 0x3FF0000000000000u) return 0.0;

    const Log10Reduced a = log10_reduce(b);
    double result;
    if (log10_fast(a, &result)) return result;
    if (log10_accurate(a, 3, &result)) return result;
    if (log10_accurate(a, 8, &result)) return result;
    // Not reached for any binary64 argument (see the header comment); the
    // 512-bit value is within 2^-500 of log10(x) all the same.
    return result;
}

}  // namespace crmath
