// Error-free transformations of binary64 arithmetic, the building blocks of
// the double-double fast paths of sin, cos and log10. Each gives a pair
// (hi, lo) with hi + lo equal to the exact result and hi the rounded one; no
// other rounding happens here.
//
// Bounds, stated once for every user: each pair is exact as long as no
// intermediate overflows or falls below 2^-969 (the exact error of a sum or
// a product is then a double). sin and cos keep every nonzero operand in
// [2^-600, 2^14], log10 in [2^-160, 2^11] (see their fast paths), far from
// both limits, so the flush-to-zero and denormals-are-zero modes cannot
// change a pair either.
//
// two_product is the only place where a fused multiply-add may appear: with
// the FMA instruction set it uses std::fma, otherwise Dekker's product of
// Veltkamp's halves. Both give the same exact pair under the bound above, so
// fused and unfused builds, and the run-time choice between them, agree bit
// for bit.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace crmath::detail {

struct DoubleDouble {
    double hi;
    double lo;
};

// Knuth's TwoSum: h = RN(a + b), l = a + b - h exactly, for any a and b
// (barring overflow). Six operations, no condition on the magnitudes.
inline DoubleDouble two_sum(double a, double b) {
    double h = a + b;
    double bv = h - a;
    double av = h - bv;
    double l = (a - av) + (b - bv);
    return {h, l};
}

// Dekker's Fast2Sum: exact when a == 0 or the exponent of a is at least that
// of b (in particular when |a| >= |b|).
inline DoubleDouble fast_two_sum(double a, double b) {
    double h = a + b;
    double l = b - (h - a);
    return {h, l};
}

// Veltkamp's split of a into 26 + 27 significant bits: a = hi + lo exactly
// for |a| < 2^995, with hi*hi, hi*lo and lo*lo exact products.
inline DoubleDouble split(double a) {
    double c = a * 134217729.0;  // 2^27 + 1
    double hi = c - (c - a);
    return {hi, a - hi};
}

// p = RN(a*b) and e = a*b - p exactly: by a fused multiply-add when Fused
// (a library call unless the caller is compiled for FMA), else by Dekker.
template <bool Fused>
inline DoubleDouble two_product_by(double a, double b) {
    double p = a * b;
    double e;
    if constexpr (Fused) {
        e = std::fma(a, b, -p);
    } else {
        DoubleDouble as = split(a);
        DoubleDouble bs = split(b);
        e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    }
    return {p, e};
}

#if defined(__FMA__)
inline constexpr bool fma_at_compile_time = true;
#else
inline constexpr bool fma_at_compile_time = false;
#endif

inline DoubleDouble two_product(double a, double b) { return two_product_by<fma_at_compile_time>(a, b); }

inline std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
inline double double_of(std::uint64_t b) { return std::bit_cast<double>(b); }

}  // namespace crmath::detail
