#include "design/export/quantise_options.h"

#include "design/design_values.h"
#include "design/shortest_decimal.h"

namespace design::exports {

std::optional<std::string> read_quantise_options(const QuantiseTexts& texts, std::optional<QuantiseRequest>* out) {
    out->reset();
    if (texts.bits.empty()) {
        if (!texts.frac.empty()) return "--frac: needs --bits";
        if (!texts.rounding.empty()) return "--rounding: needs --bits";
        if (!texts.overflow.empty()) return "--overflow: needs --bits";
        return std::nullopt;
    }
    QuantiseRequest request;
    std::int32_t bits = 0;
    if (auto reason = read_integer(texts.bits, &bits)) return "--bits: " + *reason;
    if (bits < min_bits || bits > max_bits) return "--bits: B must lie within [2, 32]";
    request.bits = bits;
    if (!texts.frac.empty()) {
        std::int32_t frac = 0;
        if (auto reason = read_integer(texts.frac, &frac)) return "--frac: " + *reason;
        if (frac < 0 || frac > max_frac) return "--frac: F must lie within [0, 62]";
        request.frac = frac;
    }
    if (!texts.rounding.empty()) {
        const auto rounding = rounding_from_name(texts.rounding);
        if (!rounding) return "--rounding: no such rounding '" + std::string(texts.rounding) + "'";
        request.rounding = *rounding;
    }
    if (!texts.overflow.empty()) {
        const auto overflow = overflow_from_name(texts.overflow);
        if (!overflow) return "--overflow: no such rule '" + std::string(texts.overflow) + "'";
        request.overflow = *overflow;
    }
    *out = request;
    return std::nullopt;
}

std::string overflow_line(const QuantiseOverflow& overflow, std::int32_t N, int bits) {
    const std::int64_t half = std::int64_t{1} << (bits - 1);
    return "tap k = " + std::to_string(static_cast<std::int64_t>(overflow.position) - N) +
           ": g = " + shortest_decimal(overflow.g) + " rounds to " +
           std::to_string(static_cast<std::int64_t>(overflow.rounded)) + " at F = " + std::to_string(overflow.frac) +
           ", outside the " + std::to_string(bits) + "-bit range [" + std::to_string(-half) + ", " +
           std::to_string(half - 1) + "]";
}

}  // namespace design::exports
