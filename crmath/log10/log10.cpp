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

#include "crmath/crmath.h"
#include "crmath/log10/log10_double_double.h"
#include "crmath/log10/log10_fixed.h"
#include "crmath/log10/log10_paths.h"
#include "crmath/log10/log10_tables.h"

namespace crmath::log10_detail {

namespace {

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kPlusInfinityBits = 0x7FF0000000000000u;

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

Reduced reduce(std::uint64_t x_bits) {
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
        M = (x_bits & kFractionMask) | (std::uint64_t{1} << 52);
        E = exponent_field - 1023;
    }
    Reduced a;
    a.i = static_cast<int>((M >> 44) & 0xFF);
    const bool upper = a.i >= 128;
    a.e = upper ? E + 1 : E;
    const std::uint64_t mm_bits = (std::uint64_t{upper ? 1022u : 1023u} << 52) | (M & kFractionMask);
    a.mm = std::bit_cast<double>(mm_bits);
    // mm * r * 2^77 = M * R * 2^(77 - 52 - 24) for i < 128 (times 2), or
    // M * R for i >= 128; M * R < 2^53 * 2^25.
    const unsigned __int128 product = static_cast<unsigned __int128>(M) * kReduction[a.i].R;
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
bool log10_fast(const Reduced& a, double* result) {
    const ReductionEntry& entry = kReduction[a.i];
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
    const DoubleDouble q = two_product(head.hi, kInvLn10Hi);
    const double q_lo = q.lo + (head.hi * kInvLn10Lo + log1p_lo * kInvLn10Hi);
    const DoubleDouble P = fast_two_sum(q.hi, q_lo);

    const double e = static_cast<double>(a.e);
    const DoubleDouble scale = {e * kLog10Of2Hi, e * kLog10Of2Lo};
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
template <int W>
bool accurate(const Reduced& a, double* result) {
    static_assert(W >= 2 && 8 * W <= kMaxInverse && W <= kTableLimbs);
    constexpr int K = 8 * W;
    const bool negative_z = a.Z < 0;
    const unsigned __int128 magnitude =
        static_cast<unsigned __int128>(negative_z ? -a.Z : a.Z) << 51;
    const u64 w[2] = {static_cast<u64>(magnitude >> 64), static_cast<u64>(magnitude)};

    // log1p(z) as a magnitude L of W words, with the sign of z.
    u64 L[W] = {};
    if (magnitude != 0) {
        u64 acc[W];
        for (int k = 0; k < W; ++k) acc[k] = kInverse[K - 2][k];
        u64 t[W];
        for (int k = K - 1; k >= 2; --k) {
            fraction_product<2, W, W>(w, acc, t);
            for (int m = 0; m < W; ++m) acc[m] = kInverse[k - 2][m];
            if (negative_z) {
                add_words(acc, t, W);
            } else {
                subtract_words(acc, t, W);
            }
        }
        u64 wa[W];
        fraction_product<2, W, W>(w, acc, wa);
        fraction_product<2, W, W>(w, wa, t);
        L[0] = w[0];
        L[1] = w[1];
        if (negative_z) {
            add_words(L, t, W);
        } else {
            subtract_words(L, t, W);
        }
    }
    u64 Pm[W];
    fraction_product<W, W, W>(L, kInvLn10Fixed, Pm);

    // The signed sum, W + 1 words in two's complement.
    u64 sum[W + 1] = {};
    u64 term[W + 1];
    const u64 abs_e = static_cast<u64>(a.e < 0 ? -a.e : a.e);
    fraction_times_integer(kLog10Of2Fixed, W, abs_e, term);
    if (a.e < 0) negate_words(term, W + 1);
    add_words(sum, term, W + 1);

    term[0] = 0;
    for (int k = 0; k < W; ++k) term[k + 1] = kMinusLog10RFixed[a.i][k];
    if (a.i >= kEntries / 2) negate_words(term, W + 1);
    add_words(sum, term, W + 1);

    term[0] = 0;
    for (int k = 0; k < W; ++k) term[k + 1] = Pm[k];
    if (negative_z) negate_words(term, W + 1);
    add_words(sum, term, W + 1);

    u64 delta[W + 1] = {};
    delta[W] = abs_e + 4;
    u64 low[W + 1];
    u64 high[W + 1];
    for (int k = 0; k <= W; ++k) low[k] = high[k] = sum[k];
    subtract_words(low, delta, W + 1);
    add_words(high, delta, W + 1);
    const double rounded_low = signed_fixed_to_double(low, W + 1);
    const double rounded_high = signed_fixed_to_double(high, W + 1);
    *result = signed_fixed_to_double(sum, W + 1);
    return std::bit_cast<u64>(rounded_low) == std::bit_cast<u64>(rounded_high);
}

}  // namespace

bool log10_accurate(const Reduced& a, int words, double* result) {
    return words == 3 ? accurate<3>(a, result) : accurate<8>(a, result);
}

}  // namespace crmath::log10_detail

namespace crmath {

double log10(double x) {
    using namespace log10_detail;
    const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t magnitude = b & ~kSignBit;
    if (magnitude > kPlusInfinityBits) return x + x;  // NaN, quieted
    if (magnitude == 0) return -std::numeric_limits<double>::infinity();
    if ((b & kSignBit) != 0) return std::numeric_limits<double>::quiet_NaN();
    if (b == kPlusInfinityBits) return x;
    // log10(1) = +0 exactly; every other result is nonzero.
    if (b == 0x3FF0000000000000u) return 0.0;

    const Reduced a = reduce(b);
    double result;
    if (log10_fast(a, &result)) return result;
    if (log10_accurate(a, 3, &result)) return result;
    if (log10_accurate(a, 8, &result)) return result;
    // Not reached for any binary64 argument (see the header comment); the
    // 512-bit value is within 2^-500 of log10(x) all the same.
    return result;
}

}  // namespace crmath
