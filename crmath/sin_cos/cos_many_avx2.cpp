// cos_many four lanes at a time with AVX2 (cos4_avx2.h). Built with
// -mavx2 -mfma; called only on processors that have both.
#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstddef>

#include "crmath/sin_cos/cos4_avx2.h"
#include "crmath/sin_cos/sin_cos_internal.h"

namespace crmath::detail {

void cos_many_avx2(const double* x, double* y, std::size_t n) {
    // In place (y == x) the stores overwrite the arguments, so the lanes the
    // scalar cos must finish take theirs from the registers.
    std::size_t i = 0;
    // Two independent vectors per step let the processor overlap their
    // dependency chains.
    for (; i + 8 <= n; i += 8) {
        __m256d xa = _mm256_loadu_pd(x + i);
        __m256d xb = _mm256_loadu_pd(x + i + 4);
        int ua;
        int ub;
        _mm256_storeu_pd(y + i, cos4_decided(xa, &ua));
        _mm256_storeu_pd(y + i + 4, cos4_decided(xb, &ub));
        if (ua | ub) {
            alignas(32) double xs[8];
            _mm256_store_pd(xs, xa);
            _mm256_store_pd(xs + 4, xb);
            cos_lanes(static_cast<unsigned>(ua | (ub << 4)), xs, y + i);
        }
    }
    for (; i + 4 <= n; i += 4) {
        __m256d xa = _mm256_loadu_pd(x + i);
        int ua;
        _mm256_storeu_pd(y + i, cos4_decided(xa, &ua));
        if (ua) {
            alignas(32) double xs[4];
            _mm256_store_pd(xs, xa);
            cos_lanes(static_cast<unsigned>(ua), xs, y + i);
        }
    }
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
