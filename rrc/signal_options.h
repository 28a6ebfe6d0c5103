// --input-bits, --input-frac, --output-bits and --output-frac, shared by
// rrc shape and rrc export's interpolators: read strictly and checked, a
// refusal as one line naming the option.
#pragma once

#include <optional>
#include <string>

#include "design/export/bit_true.h"
#include "rrc/command_line.h"

namespace rrc {

// With bit_true each is needed (Bi and Bo in [2, max_bits], Fi and Fo in
// [0, 62]); without it none is taken.
std::optional<std::string> read_signal_options(const Invocation& invocation, bool bit_true, int max_bits,
                                               design::exports::BitTrueRequest* request);

}  // namespace rrc
