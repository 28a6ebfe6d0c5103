// The cosines of a progression on their own (cos_progression_avx2.h), for
// the tests: the design's fused cosine sums use the header directly. Built
// with -mavx2 -mfma; called only on processors that have both.
#include "crmath/sin_cos/sin_cos_internal.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include "crmath/sin_cos/cos_progression_avx2.h"

namespace crmath::detail {

bool cos_progression_avx2(const double* X, double Md, bool by_reciprocal, std::int32_t N, double* y) {
    Progression progression;
    if (!progression_start(progression, _mm256_loadu_pd(X), Md, by_reciprocal, N)) return false;
    for (std::int32_t j = 1; j <= N; ++j) _mm256_storeu_pd(y + 4 * (j - 1), progression_cos(progression, j));
    return true;
}

}  // namespace crmath::detail

#else

namespace crmath::detail {

bool cos_progression_avx2(const double*, double, bool, std::int32_t, double*) { return false; }

}  // namespace crmath::detail

#endif
