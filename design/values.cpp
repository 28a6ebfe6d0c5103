// The values the library designs for, and the symbol period formed from FS.
#include <bit>
#include <cstdint>

#include "design/design.h"

namespace design {

namespace {

// FS within [1e-30, 1e30]: then T = 1/FS and the grid step
// DF = M FS / (10 (2N+1)) >= 1e-30 / (10 * 16385) ~ 6.1e-36 stay normal in
// single precision (whose least normal value is ~1.18e-38), and
// M FS / 2 <= 4096 * 1e30 stays far below its largest (~3.4e38).
constexpr float least_FS = 1e-30f;
constexpr float greatest_FS = 1e30f;
constexpr std::int64_t greatest_product = longest_design;

// From the bits: under denormals-are-zero a comparison, and the compiler's
// classification built on comparisons, take a subnormal for zero.
bool is_subnormal(float x) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

}  // namespace

double symbol_period(float FS) {
    // Divided in single precision and only then widened.
    const float period = 1.0f / FS;
    return period;
}

Refusal check_values(const Values& values) {
    // Every comparison is written so that NaN fails it.
    if (!(values.FS >= least_FS && values.FS <= greatest_FS)) {
        return {Field::fs, "FS must lie within [1e-30, 1e30]"};
    }
    if (values.M < 1) return {Field::m, "M must be at least 1"};
    if (values.L < 1) return {Field::l, "L must be at least 1"};
    // Both are at least 1, so the product exceeds the limit as soon as either does.
    if (values.M > greatest_product || values.L > greatest_product || values.M * values.L > greatest_product) {
        return {Field::product, "M*L must be at most 8192"};
    }
    if (!(values.ALPHA >= 0.0f && values.ALPHA <= 1.0f)) {
        return {Field::alpha, "ALPHA must lie within [0, 1]"};
    }
    if (is_subnormal(values.ALPHA)) return {Field::alpha, "ALPHA must not be subnormal"};
    return {};
}

std::string_view field_name(Field field) {
    switch (field) {
        case Field::fs: return "FS";
        case Field::m: return "M";
        case Field::l: return "L";
        case Field::product: return "M*L";
        case Field::alpha: return "ALPHA";
        case Field::none: break;
    }
    return "";
}

}  // namespace design
