#include "rrc/signal_options.h"

#include <cstdint>

#include "design/design_values.h"

namespace rrc {

namespace ex = design::exports;

namespace {

struct SignalOption {
    const char* option;
    const std::string& text;
    int low;
    int high;
    int* value;
};

}  // namespace

std::optional<std::string> read_signal_options(const Invocation& invocation, bool bit_true, int max_bits,
                                               ex::BitTrueRequest* request) {
    const SignalOption options[] = {
        {"--input-bits", invocation.input_bits, ex::min_input_bits, max_bits, &request->input_bits},
        {"--input-frac", invocation.input_frac, 0, ex::max_signal_frac, &request->input_frac},
        {"--output-bits", invocation.output_bits, ex::min_output_bits, max_bits, &request->output_bits},
        {"--output-frac", invocation.output_frac, 0, ex::max_signal_frac, &request->output_frac}};
    for (const SignalOption& option : options) {
        if (!bit_true) {
            if (!option.text.empty()) return std::string(option.option) + ": needs --bits";
            continue;
        }
        if (option.text.empty()) return std::string(option.option) + ": needed with --bits";
        std::int32_t value = 0;
        if (auto reason = design::read_integer(option.text, &value)) return std::string(option.option) + ": " + *reason;
        if (value < option.low || value > option.high)
            return std::string(option.option) + ": must lie within [" + std::to_string(option.low) + ", " +
                   std::to_string(option.high) + "]";
        *option.value = value;
    }
    return std::nullopt;
}

}  // namespace rrc
