// --bits, --frac, --rounding and --overflow, shared by rrc export and rrc
// figures: read strictly and checked, a refusal as one line naming the
// option.
#pragma once

#include <optional>
#include <string>

#include "design/export/quantise.h"
#include "rrc/command_line.h"

namespace rrc {

struct QuantisationOptions {
    // None without --bits: the taps stay in full precision.
    std::optional<design::exports::QuantiseRequest> request;
};

// B in [2, 32] and F in [0, 62], decimal integers; --frac, --rounding and
// --overflow need --bits.
std::optional<std::string> read_quantisation_options(const Invocation& invocation, QuantisationOptions* options);

}  // namespace rrc
