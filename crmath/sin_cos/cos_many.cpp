// crmath::cos_many: the widest vector version this processor supports,
// chosen once from its features; the scalar loop elsewhere. Every version
// gives the bits of crmath::cos for every element.
#include <cstddef>

#include "crmath/crmath.h"
#include "crmath/sin_cos/sin_cos_internal.h"

namespace crmath {
namespace detail {

int cos_many_best_width() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) return 8;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return 4;
#endif
    return 1;
}

void cos_many_scalar(const double* x, double* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) y[i] = crmath::cos(x[i]);
}

void cos_lanes(unsigned lanes, const double* x, double* y) {
    for (; lanes != 0; lanes &= lanes - 1) {
        const int lane = __builtin_ctz(lanes);
        y[lane] = crmath::cos(x[lane]);
    }
}

void cos_many_width(const double* x, double* y, std::size_t n, int width) {
    if (width == 8) return cos_many_avx512(x, y, n);
    if (width == 4) return cos_many_avx2(x, y, n);
    cos_many_scalar(x, y, n);
}

}  // namespace detail

void cos_many(const double* x, double* y, std::size_t n) {
    static const int width = detail::cos_many_best_width();
    detail::cos_many_width(x, y, n, width);
}

}  // namespace crmath
