// cos_many four lanes at a time with AVX2 (cos4_avx2.h). Built with
// -mavx2 -mfma; called only on processors that have both.
#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstddef>

#include "crmath/sin_cos/cos4_avx2.h"
#include "crmath/sin_cos/sin_cos_internal.h"

namespace crmath::detail {

void cos_many_avx2(const double* x, double* y, std::size_t n) {
    // cos4 keeps each argument in a register, so y may be x. Two independent
    // vectors per step let the processor overlap their dependency chains.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256d a = cos4(_mm256_loadu_pd(x + i));
        const __m256d b = cos4(_mm256_loadu_pd(x + i + 4));
        _mm256_storeu_pd(y + i, a);
        _mm256_storeu_pd(y + i + 4, b);
    }
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(y + i, cos4(_mm256_loadu_pd(x + i)));
    cos_many_scalar(x + i, y + i, n - i);
}

}  // namespace crmath::detail

#else

// Built without the instruction set: the scalar loop.
#include <cstddef>

#include "crmath/sin_cos/sin_cos_internal.h"

namespace crmath::detail {

void cos_many_avx2(const double* x, double* y, std::size_t n) { cos_many_scalar(x, y, n); }

}  // namespace crmath::detail

#endif
