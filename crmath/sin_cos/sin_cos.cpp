// crmath::sin and crmath::cos: special values and tiny arguments decided on
// the bit pattern, then the fast path (sin_cos_fast.h; its short reduction
// below 2^13, its wide one from 2^13 to 2^16), then the accurate path
// (sin_cos_accurate.cpp) when the fast path's rounding test cannot decide
// or the argument is at least 2^16.
//
// Tiny arguments, |x| < 2^-27, including zeros and subnormals: decided
// without arithmetic on x, so denormals-are-zero cannot read a subnormal x as
// zero and flush-to-zero cannot touch the result.
//   cos: 1 - x^2/2 < cos x < 1 for x != 0, and x^2/2 < 2^-55, while the
//     doubles around 1 are 1 - 2^-53 and 1: cos x lies above the midpoint
//     1 - 2^-54 and rounds to 1 (cos 0 = 1 exactly).
//   sin: x - x^3/6 < sin x < x for x > 0 (odd for x < 0). With |x| in
//     [2^E, 2^(E+1)), E <= -28: |x|^3/6 < 2^(3E+3)/6 < 2^(3E+0.42) <= 2^(E-55.5),
//     below 2^(E-54), half the gap from x to its neighbour toward zero
//     (2^(E-52), or 2^(E-53) when |x| is a power of two). For a subnormal x
//     the gap is 2^-1074 and |x|^3 is far smaller. So sin x rounds to x,
//     and sin(-0) = -0.
#include <cstdint>

#include "crmath/crmath.h"
#include "crmath/core/double_double.h"
#include "crmath/sin_cos/sin_cos_fast.h"
#include "crmath/sin_cos/sin_cos_internal.h"

namespace crmath {
namespace {

constexpr std::uint64_t abs_mask = 0x7fffffffffffffffull;
constexpr std::uint64_t infinity_bits = 0x7ff0000000000000ull;

// The fast path with the FMA instruction in TwoProduct, compiled for FMA
// (and so with AVX's three-operand encoding) when the build's baseline lacks
// it, and chosen at run time. Its TwoProducts give the same exact pairs as
// Dekker's, so the choice changes no result, only the speed.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__FMA__)
template <bool Wide>
__attribute__((target("fma"))) bool fast_fused(double x, unsigned offset, double* y) {
    return detail::fast_sin_cos<true, Wide>(x, offset, y);
}

bool processor_has_fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
}

const bool use_fused = processor_has_fma();

template <bool Wide>
inline bool fast(double x, unsigned offset, double* y) {
    return use_fused ? fast_fused<Wide>(x, offset, y) : detail::fast_sin_cos<false, Wide>(x, offset, y);
}
#else
template <bool Wide>
inline bool fast(double x, unsigned offset, double* y) {
    return detail::fast_sin_cos<detail::fma_at_compile_time, Wide>(x, offset, y);
}
#endif

// The fast path of either range for |x| bits b >= 2^-27 (false beyond
// 2^16, or when the rounding test cannot decide).
inline bool fast_any(std::uint64_t b, double x, unsigned offset, double* y) {
    if (b < detail::fast_range_high_bits) return fast<false>(x, offset, y);
    return b < detail::wide_range_high_bits && fast<true>(x, offset, y);
}

}  // namespace

double cos(double x) {
    std::uint64_t b = detail::bits_of(x) & abs_mask;
    if (b >= infinity_bits) return x - x;  // NaN for NaN and +-inf
    if (b < detail::fast_range_low_bits) return 1.0;
    double y;
    if (fast_any(b, x, detail::cos_offset, &y)) return y;
    return detail::accurate_sin_cos(x, false, nullptr);
}

double sin(double x) {
    std::uint64_t b = detail::bits_of(x) & abs_mask;
    if (b >= infinity_bits) return x - x;
    if (b < detail::fast_range_low_bits) return x;
    double y;
    if (fast_any(b, x, detail::sin_offset, &y)) return y;
    return detail::accurate_sin_cos(x, true, nullptr);
}

namespace detail {

SinCosPath sin_cos_path(double x, bool is_sin) {
    std::uint64_t b = bits_of(x) & abs_mask;
    if (b >= infinity_bits) return SinCosPath::special;
    if (b < fast_range_low_bits) return SinCosPath::tiny;
    double y;
    if (fast_any(b, x, is_sin ? sin_offset : cos_offset, &y)) return SinCosPath::fast;
    return SinCosPath::accurate;
}

}  // namespace detail
}  // namespace crmath
