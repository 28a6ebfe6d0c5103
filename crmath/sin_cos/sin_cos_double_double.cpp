// The double-double sine and cosine: a double-double argument x = hi + lo
// with |hi| <= 32768, and sin x, cos x as double-double pairs to within
// 2^-100 relative (2^-126 absolute where the value is below 2^-26) for
// |hi| <= 4096, and to within 2^-98 relative (2^-124 absolute) beyond,
// where the reduction's error grows with k.
//
// Reduction. k = the integer nearest hi (256/pi), |k| < 2^21.4 (2^19 for
// |hi| <= 4096), and
//   r = hi - k c1 - k c2 + lo - k c3,   pi/256 = c1 + c2 + c3 (+ 2^-140 rel.)
// c1 = 1686629713 2^-37 has 31 significant bits, so k c1 is exact for
// |k| < 2^22, and hi - k c1 is exact by
// Sterbenz's lemma (hi and k c1 lie within a factor 2 of each other when
// k != 0); k c2 is an exact pair, and the rest is added in double-double.
// The reduction errs by |k| 2^-140 pi/256 for the constant and by half an
// ulp of k c3 (< 2^-127 both for |k| < 2^19, < 2^-125 for |k| < 2^21.4)
// plus about 2^-105 |r| for the additions; |r| <= pi/512 (1 + 2^-40).
//
// Evaluation. With n = k mod 512, q = n / 128 (the quadrant) and
// i = n mod 128, x = q pi/2 + theta with theta = i pi/256 + r, and
//   sin theta = s_i cos r + c_i sin r,   cos theta = c_i cos r - s_i sin r,
// s_i = sin(i pi/256) and c_i = sin((128 - i) pi/256) from one table of
// pairs (2^-107 relative). With z = r^2 <= 3.8e-5, sin r and cos r are their
// Taylor series to z^5 r / 11! and z^6 / 12! (the first omitted terms,
// z^6 r / 13! and z^7 / 14!, are below 2^-110 |sin r| and 2^-120); the terms
// below 2^-53 of the leading one are summed in double (their rounding errors
// are then below 2^-110), the others in double-double.
// Every step is a sequence of additions and multiplications in a fixed
// order, and the exact products are the error-free ones of
// core/double_double.h: the result depends on the argument's bits only.
#include <cstdint>
#include <limits>

#include "crmath/core/double_double.h"
#include "crmath/crmath.h"
#include "crmath/sin_cos/double_double_tables.h"

namespace crmath {
namespace {

using detail::fast_two_sum;
using detail::two_product;
using detail::two_sum;
using Pair = detail::DoubleDouble;

// The widest |hi|: 2^15, so that |k| <= 2^15 (256/pi) + 1 < 2^22 and k c1
// stays exact. It holds the figures' arguments j x of the longest designs,
// up to 8192 pi (1 + 2^-50) ~ 25736.
constexpr double widest_argument = 32768.0;

// a + b to about 2^-105 relative (both parts of both operands summed).
Pair add(Pair a, Pair b) {
    Pair s = two_sum(a.hi, b.hi);
    const Pair t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = fast_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return fast_two_sum(s.hi, s.lo);
}

Pair add(Pair a, double b) {
    Pair s = two_sum(a.hi, b);
    s.lo += a.lo;
    return fast_two_sum(s.hi, s.lo);
}

// a b to about 2^-104 relative.
Pair multiply(Pair a, Pair b) {
    Pair p = two_product(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return fast_two_sum(p.hi, p.lo);
}

Pair negate(Pair a) { return {-a.hi, -a.lo}; }

Pair factorial_inverse(int n, double sign) {
    return {sign * detail::inverse_factorial_dd[n][0], sign * detail::inverse_factorial_dd[n][1]};
}

Pair sin_pi_256(int i) { return {detail::sin_pi_256_dd[i][0], detail::sin_pi_256_dd[i][1]}; }

// The round-to-nearest integer of |v| < 2^51 as a double: adding and taking
// away 1.5 2^52 leaves it, in the default rounding mode.
double nearest_integer(double v) {
    constexpr double shift = 6755399441055744.0;  // 1.5 2^52
    return (v + shift) - shift;
}

struct SinCos {
    Pair s;
    Pair c;
};

SinCos evaluate(DoubleDouble x) {
    const double k = nearest_integer(x.hi * detail::inverse_pi_256);
    const double r1 = x.hi - k * detail::pi_256_c1;
    const Pair p2 = two_product(k, detail::pi_256_c2);
    Pair r = add(Pair{r1, 0.0}, negate(p2));
    r = add(r, x.lo);
    r = add(r, -(k * detail::pi_256_c3));
    const Pair z = multiply(r, r);
    // sin r = r (1 - z/3! + z^2/5! - z^3/7! + z^4/9! - z^5/11!)
    const double st = detail::inverse_factorial_dd[9][0] - z.hi * detail::inverse_factorial_dd[11][0];
    Pair sp = add(factorial_inverse(7, -1.0), z.hi * st);
    sp = add(factorial_inverse(5, 1.0), multiply(z, sp));
    sp = add(factorial_inverse(3, -1.0), multiply(z, sp));
    sp = add(multiply(z, sp), 1.0);
    const Pair sin_r = multiply(r, sp);
    // cos r = 1 - z/2! + z^2/4! - z^3/6! + z^4/8! - z^5/10! + z^6/12!
    const double ct = detail::inverse_factorial_dd[8][0] -
                      z.hi * (detail::inverse_factorial_dd[10][0] - z.hi * detail::inverse_factorial_dd[12][0]);
    Pair cp = add(factorial_inverse(6, -1.0), z.hi * ct);
    cp = add(factorial_inverse(4, 1.0), multiply(z, cp));
    cp = add(factorial_inverse(2, -1.0), multiply(z, cp));
    const Pair cos_r = add(multiply(z, cp), 1.0);

    const auto n = static_cast<std::int64_t>(k) & 511;
    const int q = static_cast<int>(n >> 7);
    const int i = static_cast<int>(n & 127);
    const Pair si = sin_pi_256(i);
    const Pair ci = sin_pi_256(128 - i);
    const Pair s = add(multiply(si, cos_r), multiply(ci, sin_r));
    const Pair c = add(multiply(ci, cos_r), negate(multiply(si, sin_r)));
    switch (q) {
        case 0: return {s, c};
        case 1: return {c, negate(s)};
        case 2: return {negate(s), negate(c)};
        default: return {negate(c), s};
    }
}

DoubleDouble out(Pair p) { return {p.hi, p.lo}; }

}  // namespace

void sin_cos_dd(DoubleDouble x, DoubleDouble& sine, DoubleDouble& cosine) {
    // Beyond the range (NaN and infinities included) both are NaN.
    if (!(x.hi >= -widest_argument && x.hi <= widest_argument) || !(x.lo == x.lo)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        sine = {nan, nan};
        cosine = {nan, nan};
        return;
    }
    if (x.hi == 0.0 && x.lo == 0.0) {
        sine = {x.hi, 0.0};
        cosine = {1.0, 0.0};
        return;
    }
    const SinCos v = evaluate(x);
    sine = out(v.s);
    cosine = out(v.c);
}

DoubleDouble sin_dd(DoubleDouble x) {
    DoubleDouble s, c;
    sin_cos_dd(x, s, c);
    return s;
}

DoubleDouble cos_dd(DoubleDouble x) {
    DoubleDouble s, c;
    sin_cos_dd(x, s, c);
    return c;
}

}  // namespace crmath
