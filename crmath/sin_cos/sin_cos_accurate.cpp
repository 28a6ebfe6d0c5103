// The accurate path of sin and cos, for every finite |x| >= 2^-27: an exact
// Payne-Hanek reduction by the bits of 2/pi and a Taylor evaluation, all in
// unsigned fixed point with L fraction words (core/fixed_point.h), followed
// by a rounding test that either proves the correctly rounded result or asks
// for more words.
//
// Reduction. Write |x| = m 2^e (m < 2^53 an integer). Then
//   F = frac(|x| / (2 pi)) = frac(m 2^e sum_i c_i 2^-i),  1/(2 pi) = sum c_i 2^-i,
// and every bit c_i with i <= e contributes an integer, so only the bits from
// c_(e+1) on matter. 1/(2 pi) = (2/pi)/4, so c_i = b_(i-2) with b the bits of
// 2/pi after the binary point (two_over_pi_table.h; b_i = 0 for i <= 0). With
// the window W = 0.c_(e+1) c_(e+2) ... of 64(L+1) bits, F = frac(m W) up to
// the bits past the window: less than 2^53 2^-64(L+1) = 2^-11 u (u = 2^-64L).
// m W is computed exactly. The top 9 bits of F give k = floor(512 F)
// (x = k pi/256 + r modulo 2 pi), the quadrant q = k / 128 and i = k mod 128;
// d = 512 F - k in [0, 1) is truncated to L words (error < u + 2^-2 u) and
// r = d pi/256 in [0, pi/256) errs by less than 1.25u pi/256 + u + u < 2.1u
// (pi/256 rounded to 384 bits and truncated to L words: < u).
//
// Evaluation. With theta = i pi/256 + r in [0, pi/2):
//   sin theta = sin(i pi/256) cos r + cos(i pi/256) sin r,
//   cos theta = cos(i pi/256) cos r - sin(i pi/256) sin r   (>= 0),
// both sin(i pi/256) and cos(i pi/256) = sin((128 - i) pi/256) from one table,
// and sin x, cos x are +-sin theta or +-cos theta by the quadrant.
// sin r and cos r are their Taylor series with every term formed from the
// previous one as term * r^2 / ((n+1)(n+2)), summed until a term is zero.
// r^2 errs by less than 2 r 2.1u + u < 1.1u; each new term by less than
// 2^-13 times the previous term's error plus 2u (two truncations), so by at
// most 2.2u; the terms decrease by 2^-13 at least, and at 64L <= 384 bits
// fewer than 30 are nonzero: sin r and cos r err by less than 2.1u + 30*2.2u
// < 70u. The table values err by less than u, the two products by u each, so
// sin theta and cos theta err by less than 70u (|sin| + |cos|) + 2u + 2 * 2u
// < 110u. The test uses K = 256u.
//
// Rounding test. The exact result lies in [V - K, V + K]; if the doubles
// nearest to both ends agree, that double is the correctly rounded result
// (rounding is monotonic). Otherwise we retry with more words. The results
// are at least 2^-61 in magnitude (|x| >= 2^-27, and no double is closer
// than 2^-61 to a multiple of pi/2 other than 0), so at L = 3 the interval is
// 2^-184 wide, 2^-123 relative; at L = 6 it is 2^-308 relative, far closer
// than any binary64 sine or cosine is known to come to a midpoint (the
// published searches for hardest-to-round cases find distances of roughly
// 2^-120 relative at the closest).
#include <cstdint>

#include "crmath/core/double_double.h"
#include "crmath/core/fixed_point.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "crmath/sin_cos/trig_tables.h"
#include "crmath/sin_cos/two_over_pi_table.h"

namespace crmath::detail {
namespace {

// 64 bits of 2/pi starting at bit b_p (1-based; zero before the point).
std::uint64_t two_over_pi_word(int p) {
    int q = p - 1;  // 0-based index of b_p
    if (q <= -64) return 0;
    if (q < 0) return two_over_pi_bits[0] >> (-q);
    int wi = q / 64;
    int sh = q % 64;
    std::uint64_t hi = wi < two_over_pi_words ? two_over_pi_bits[wi] : 0;
    std::uint64_t lo = wi + 1 < two_over_pi_words ? two_over_pi_bits[wi + 1] : 0;
    return sh ? (hi << sh) | (lo >> (64 - sh)) : hi;
}

template <int L>
bool accurate_at(double x, bool is_sin, double* y) {
    std::uint64_t bits = bits_of(x);
    bool negative = (bits >> 63) != 0;
    int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = (bits & 0x000fffffffffffffull) | (1ull << 52);  // |x| >= 2^-27: normal
    int e = biased - 1075;

    // F = frac(m W), W the L+1 words of c from c_(e+1), i.e. of b from b_(e-1);
    // both most significant first.
    std::uint64_t window[L + 1];
    for (int n = 0; n <= L; ++n) window[n] = two_over_pi_word(e - 1 + 64 * n);
    std::uint64_t f[L + 1];
    u128 carry = 0;
    for (int n = L; n >= 0; --n) {
        u128 t = static_cast<u128>(m) * window[n] + carry;
        f[n] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    // carry is the integer part of m W: dropped.

    unsigned k = static_cast<unsigned>(f[0] >> 55);
    Fixed<L> d;
    d.w[0] = 0;
    for (int n = 1; n <= L; ++n) d.w[n] = (f[n - 1] << 9) | (f[n] >> 55);

    Fixed<L> r = fixed_mul(d, fixed_from_words<L>(pi_256_fixed));
    Fixed<L> r2 = fixed_mul(r, r);

    Fixed<L> sin_r = r;
    Fixed<L> term = r;
    for (std::uint64_t n = 1; !fixed_is_zero(term); n += 2) {
        term = fixed_div_small(fixed_mul(term, r2), (n + 1) * (n + 2));
        sin_r = (n % 4 == 1) ? fixed_sub(sin_r, term) : fixed_add(sin_r, term);
    }
    Fixed<L> cos_r{};
    cos_r.w[0] = 1;
    term = cos_r;
    for (std::uint64_t n = 0; !fixed_is_zero(term); n += 2) {
        term = fixed_div_small(fixed_mul(term, r2), (n + 1) * (n + 2));
        cos_r = (n % 4 == 0) ? fixed_sub(cos_r, term) : fixed_add(cos_r, term);
    }

    unsigned q = k >> 7;
    unsigned i = k & 127;
    Fixed<L> si = fixed_from_words<L>(sin_fixed_table[i]);
    Fixed<L> ci = fixed_from_words<L>(sin_fixed_table[128 - i]);
    Fixed<L> sin_theta = fixed_add(fixed_mul(si, cos_r), fixed_mul(ci, sin_r));
    Fixed<L> cc = fixed_mul(ci, cos_r);
    Fixed<L> ss = fixed_mul(si, sin_r);
    if (fixed_less(cc, ss)) return false;  // cannot happen within the bound; decide wider
    Fixed<L> cos_theta = fixed_sub(cc, ss);

    // cos x = cos theta, -sin theta, -cos theta, sin theta by quadrant;
    // sin x = sin theta, cos theta, -sin theta, -cos theta (then odd in x).
    bool use_sin_theta = is_sin ? (q % 2 == 0) : (q % 2 == 1);
    bool minus = is_sin ? (q >= 2) != negative : (q == 1 || q == 2);
    const Fixed<L>& v = use_sin_theta ? sin_theta : cos_theta;

    Fixed<L> k_bound{};
    k_bound.w[L] = 256;
    Fixed<L> min_value{};
    min_value.w[L - 1] = 1;  // 2^-(64L-64), far below every result (2^-61 at least)
    if (fixed_less(v, fixed_add(min_value, k_bound))) return false;
    double mid = fixed_to_double(v);
    *y = minus ? -mid : mid;
    double lo = fixed_to_double(fixed_sub(v, k_bound));
    double hi = fixed_to_double(fixed_add(v, k_bound));
    return lo == hi;
}

}  // namespace

double accurate_sin_cos(double x, bool is_sin, int* level) {
    double y = 0.0;
    if (accurate_at<3>(x, is_sin, &y)) {
        if (level) *level = 3;
        return y;
    }
    if (accurate_at<6>(x, is_sin, &y)) {
        if (level) *level = 6;
        return y;
    }
    // Not reached: at 384 bits the interval is 2^-308 relative (see above).
    // Should it ever be, y holds the double nearest to the middle of the
    // interval; level 0 flags it to the tests.
    if (level) *level = 0;
    return y;
}

}  // namespace crmath::detail
