// Error-free transformations for crmath::log10. Every result is exact: the
// pair (hi, lo) holds the exact sum or product, whatever the processor, as
// long as no intermediate overflows or falls below 2^-969 (our callers'
// operands stay far from both). These are the only places a fused
// multiply-add may appear: both ways of forming a product below give the
// same exact pair, so the fused and the unfused builds agree bit for bit.
#pragma once

#include <cmath>

namespace crmath::log10_detail {

struct DoubleDouble {
    double hi;
    double lo;
};

// Knuth's TwoSum: hi = RN(a + b), lo = a + b - hi exactly, for any order of
// magnitude of a and b.
inline DoubleDouble two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double err = (a - (s - bb)) + (b - bb);
    return {s, err};
}

// Dekker's FastTwoSum: exact when a = 0 or the exponent of a is at least
// that of b (in particular when |a| >= |b|).
inline DoubleDouble fast_two_sum(double a, double b) {
    const double s = a + b;
    const double err = b - (s - a);
    return {s, err};
}

// TwoProduct: hi = RN(a * b), lo = a * b - hi exactly.
inline DoubleDouble two_product(double a, double b) {
    const double p = a * b;
#if defined(__FMA__)
    // The fused operation rounds a * b - p once; that value is exact.
    return {p, std::fma(a, b, -p)};
#else
    // Veltkamp's split into halves of 26 and 27 bits (C = 2^27 + 1), then
    // Dekker's exact product of the halves.
    constexpr double kSplitter = 134217729.0;
    const double ca = kSplitter * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = kSplitter * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, err};
#endif
}

}  // namespace crmath::log10_detail
