#include "rrc/quantisation_options.h"

#include "design/export/quantise_options.h"

namespace rrc {

namespace ex = design::exports;

std::optional<std::string> read_quantisation_options(const Invocation& invocation, QuantisationOptions* options) {
    return ex::read_quantise_options({invocation.bits, invocation.frac, invocation.rounding, invocation.overflow},
                                     &options->request);
}

}  // namespace rrc
