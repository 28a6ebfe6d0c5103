// The correctly rounded cosine of four lanes at once in AVX2 registers, for
// a caller that keeps its arguments and sums there (design's fused cosine
// sums): each lane bit for bit crmath::cos. Inline, so that the cosines
// join the caller's own vector code; include it only in a file built with
// -mavx2 -mfma, and call it only on processors that have both
// (cos_many_width() >= 4).
#pragma once

#include "crmath/sin_cos/sin_cos_internal.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "crmath/sin_cos/cos4_avx2.h"
#include "crmath/sin_cos/cos_progression_avx2.h"
#endif

namespace crmath {

// The widest vector of cosines this processor computes (8, 4 or 1).
inline int cos_many_width() { return detail::cos_many_best_width(); }

#if defined(__AVX2__) && defined(__FMA__)
// cos of each lane: cos4<InRange>(x), or V vectors side by side with
// cos4_many<V, InRange>(x, y) (InRange: every lane is known to lie within
// in_fast_range, 2^-27 <= |x| < 2^16).
using detail::cos4;
using detail::cos4_many;
using detail::in_fast_range;

// cos((j X) / Md), or (j X) * (1/Md) when Md = +-2^k, of each lane for
// j = 1..N (N <= 512) by rotation: progression_start sets up the four
// lanes X (false where the rotation does not apply, and the caller takes
// cos4), then progression_cos(g, j) gives each j.
using detail::Progression;
using detail::progression_cos;
using detail::progression_start;
#endif

}  // namespace crmath
