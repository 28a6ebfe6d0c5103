// Double-double arithmetic for the figures: sums, products and quotients of
// pairs hi + lo on crmath's error-free transformations (the only place a
// fused multiply-add may appear). Each operation errs by a few 2^-106
// relative to its result; none depends on anything but its operands' bits.
#pragma once

#include "crmath/error_free.h"
#include "crmath/crmath.h"

namespace design::dd {

using Pair = crmath::DoubleDouble;

inline Pair normalised(double hi, double lo) {
    const crmath::ExactPair s = crmath::fast_two_sum(hi, lo);
    return {s.hi, s.lo};
}

inline Pair exact_sum(double a, double b) {
    const crmath::ExactPair s = crmath::two_sum(a, b);
    return {s.hi, s.lo};
}

inline Pair exact_product(double a, double b) {
    const crmath::ExactPair p = crmath::two_product(a, b);
    return {p.hi, p.lo};
}

inline Pair add(Pair a, Pair b) {
    Pair s = exact_sum(a.hi, b.hi);
    const Pair t = exact_sum(a.lo, b.lo);
    s = normalised(s.hi, s.lo + t.hi);
    return normalised(s.hi, s.lo + t.lo);
}

inline Pair add(Pair a, double b) {
    const Pair s = exact_sum(a.hi, b);
    return normalised(s.hi, s.lo + a.lo);
}

inline Pair negate(Pair a) { return {-a.hi, -a.lo}; }
inline Pair subtract(Pair a, Pair b) { return add(a, negate(b)); }

inline Pair multiply(Pair a, Pair b) {
    const Pair p = exact_product(a.hi, b.hi);
    return normalised(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline Pair multiply(Pair a, double b) {
    const Pair p = exact_product(a.hi, b);
    return normalised(p.hi, p.lo + a.lo * b);
}

// a / b: one double quotient, its exact remainder, and a correction.
inline Pair divide(Pair a, Pair b) {
    const double q1 = a.hi / b.hi;
    const Pair r = subtract(a, multiply(b, q1));
    const double q2 = r.hi / b.hi;
    const Pair r2 = subtract(r, multiply(b, q2));
    return add(normalised(q1, q2), r2.hi / b.hi);
}

inline Pair abs(Pair a) { return a.hi < 0.0 || (a.hi == 0.0 && a.lo < 0.0) ? negate(a) : a; }

// a < b, a > b, exactly for normalised pairs.
inline bool less(Pair a, Pair b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

// 2 pi to 2^-106.
inline constexpr Pair two_pi{6.283185307179586, 2.4492935982947064e-16};

// 10 log10(a): log10 of the double a.hi, correctly rounded, plus the first
// order term of the rest, lo / (hi ln 10) (its square is below 2^-106
// relative), summed in double; about 3 2^-53 relative in all, and far
// closer where the result is small.
inline double ten_log10(Pair a) {
    constexpr double inverse_ln10 = 0.4342944819032518;
    return 10.0 * (crmath::log10(a.hi) + (a.lo / a.hi) * inverse_ln10);
}

inline double twenty_log10(Pair a) {
    constexpr double inverse_ln10 = 0.4342944819032518;
    return 20.0 * (crmath::log10(a.hi) + (a.lo / a.hi) * inverse_ln10);
}

}  // namespace design::dd
