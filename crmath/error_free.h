// The error-free transformations of binary64 arithmetic that crmath's own
// double-double paths use, for callers that build exact sums on them (the
// design's figures): each gives a pair (hi, lo) with hi + lo the exact
// result and hi its rounding. The bounds under which the pairs are exact,
// and why two_product may use a fused multiply-add and still give the same
// bits everywhere, are stated in core/double_double.h.
#pragma once

#include "crmath/core/double_double.h"

namespace crmath {

// A pair hi + lo; crmath's DoubleDouble.
using ExactPair = detail::DoubleDouble;

inline ExactPair two_sum(double a, double b) { return detail::two_sum(a, b); }
// The same when |a| >= |b| (or a is 0).
inline ExactPair fast_two_sum(double a, double b) { return detail::fast_two_sum(a, b); }
inline ExactPair two_product(double a, double b) { return detail::two_product(a, b); }
// Veltkamp's split into 26 + 27 significant bits: a = hi + lo exactly.
inline ExactPair split(double a) { return detail::split(a); }

}  // namespace crmath
