// Error-free transformations of binary64 arithmetic, the building blocks of
// double-double evaluation. Each gives a pair (h, l) with h + l equal to the
// exact result and h the rounded one; no other rounding happens here.
//
// two_product is the only place where a fused multiply-add may appear: with
// the FMA instruction set at compile time it uses std::fma, otherwise Dekker's
// split. Both give the same exact pair whenever no intermediate overflows or
// falls below 2^-969 (the exact error a*b - RN(a*b) is then a double), which
// holds for every use in this library (all operands lie in [2^-68, 2^14]).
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
