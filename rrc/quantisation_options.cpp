/*
 * Turns the four option texts into one optional request, stopping at the first refusal. The
 * request is stored only at the end, so a refusal leaves none behind.
 */
#include "rrc/quantisation_options.h"

#include <cstdint>

#include "design/design_values.h"

namespace rrc {

namespace ex = design::exports;

std::optional<std::string> read_quantisation_options(const Invocation& invocation, QuantisationOptions* options) {
    options->request.reset();
    if (invocation.bits.empty()) {
        if (!invocation.frac.empty()) return "--frac: needs --bits";
        if (!invocation.rounding.empty()) return "--rounding: needs --bits";
        if (!invocation.overflow.empty()) return "--overflow: needs --bits";
        return std::nullopt;
    }
    ex::QuantiseRequest request;
    std::int32_t bits = 0;
    if (auto reason = design::read_integer(invocation.bits, &bits)) return "--bits: " + *reason;
    if (bits < ex::min_bits || bits > ex::max_bits) return "--bits: B must lie within [2, 32]";
    request.bits = bits;
    // Without --frac the request keeps its own default for F.
    if (!invocation.frac.empty()) {
        std::int32_t frac = 0;
        if (auto reason = design::read_integer(invocation.frac, &frac)) return "--frac: " + *reason;
        if (frac < 0 || frac > ex::max_frac) return "--frac: F must lie within [0, 62]";
        request.frac = frac;
    }
    // Dereferenced unchecked: the command line parser must already have refused unknown names, as
    // an unknown one would give no value here.
    if (!invocation.rounding.empty()) request.rounding = *ex::rounding_from_name(invocation.rounding);
    if (!invocation.overflow.empty()) request.overflow = *ex::overflow_from_name(invocation.overflow);
    options->request = request;
    return std::nullopt;
}

}  // namespace rrc
