// The quantisation as rrc spells its options (--bits, --frac, --rounding,
// --overflow), read strictly and checked, a refusal as one line naming the
// option; and the line that names a tap that does not fit. rrc's export and
// figures and the page's exports read and report them here, so that each
// refuses with the same words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "design/export/quantise.h"

namespace design::exports {

// The options' texts; an empty one is not given.
struct QuantiseTexts {
    std::string_view bits, frac, rounding, overflow;
};

// B in [2, 32] and F in [0, 62], decimal integers; --frac, --rounding and
// --overflow need --bits. Without --bits, `out` is none: the taps stay in
// full precision.
std::optional<std::string> read_quantise_options(const QuantiseTexts& texts, std::optional<QuantiseRequest>* out);

// "tap k = -3: g = 0.123 rounds to 40000 at F = 18, outside the 16-bit
// range [-32768, 32767]", for taps k = -N..N.
std::string overflow_line(const QuantiseOverflow& overflow, std::int32_t N, int bits);

}  // namespace design::exports
