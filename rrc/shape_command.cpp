// rrc shape: symbols shaped by the design's taps, in floating point or
// bit-true in integers, from a file to standard output or to a file written
// whole and renamed into place, in the input's format.
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "design/design.h"
#include "design/design_values.h"
#include "design/export/bit_true.h"
#include "design/export/quantise.h"
#include "design/shaping.h"
#include "platform/platform.h"
#include "rrc/choice_options.h"
#include "rrc/commands.h"
#include "rrc/quantisation_options.h"
#include "rrc/signal_options.h"
#include "rrc/streams.h"
#include "rrc/symbol_files.h"

namespace rrc {

namespace ex = design::exports;

namespace {

int write_out(const Invocation& invocation, const std::string& text) {
    if (invocation.output.empty()) return write_standard_output(text);
    if (const int code = platform::write_whole_file(invocation.output, text.data(), text.size())) {
        report("cannot write " + invocation.output + ": " + system_reason(code));
        return exit_failure;
    }
    return exit_success;
}

int shape_samples(const Invocation& invocation) {
    design::Values values;
    if (auto refusal = design::read_design_values(invocation.fs, invocation.m, invocation.l, invocation.alpha, &values))
        return usage_error(refusal->message());
    NamedChoices choices;
    if (auto refusal = read_choice_options(invocation, &choices)) return usage_error(*refusal);
    QuantisationOptions quantisation;
    if (auto refusal = read_quantisation_options(invocation, &quantisation)) return usage_error(*refusal);
    const bool bit_true = quantisation.request.has_value();
    ex::BitTrueRequest request;
    if (bit_true) request.taps = *quantisation.request;
    if (auto refusal = read_signal_options(invocation, bit_true, ex::max_input_bits, &request)) return usage_error(*refusal);
    SymbolFile symbols;
    if (auto refusal = read_symbol_file(invocation.symbols, bit_true, &symbols))
        return usage_error("--symbols: " + *refusal);
    if (symbols.complex && bit_true) return usage_error("--symbols: bit-true shaping takes real integers");

    const std::size_t count = bit_true ? symbols.integers.size() : symbols.values.size() / (symbols.complex ? 2 : 1);
    const std::size_t samples = count * static_cast<std::size_t>(values.M) + 2 * static_cast<std::size_t>(values.M * values.L);
    if (samples > max_shaped_samples)
        return usage_error("--symbols: " + std::to_string(count) + " symbols would make " + std::to_string(samples) +
                           " samples, more than " + std::to_string(max_shaped_samples));
    const std::unique_ptr<design::Design> computed = design::new_design();
    // The taps alone: shaping reads nothing else of the design.
    if (!computed || design::compute_design_taps(values, choices.choices, *computed) != design::Status::ok)
        return out_of_memory("the design");
    const design::Design& d = *computed;

    if (!bit_true) {
        const std::size_t parts = symbols.complex ? 2 : 1;
        const std::size_t count = symbols.values.size() / parts;
        const std::size_t length = design::shaped_length(d.parameters, count);
        std::vector<double> shaped(length * parts);
        for (std::size_t part = 0; part < parts; ++part) {
            design::shape(d, design::Samples{symbols.values.data() + part, count, parts},
                          design::OutputSamples{shaped.data() + part, length, parts});
        }
        return write_out(invocation, real_samples_text(symbols.npy, symbols.complex, shaped));
    }

    const ex::BitTrueOutcome outcome = ex::shape_bit_true(d, symbols.integers, request);
    switch (outcome.failure) {
        case ex::BitTrueFailure::none: break;
        case ex::BitTrueFailure::input_range:
            return usage_error("--symbols: " + ex::failure_message(outcome, request, d.parameters.N));
        case ex::BitTrueFailure::tap_overflow:
        case ex::BitTrueFailure::output_overflow:
            report(ex::failure_message(outcome, request, d.parameters.N) + " (--overflow saturate clamps it)");
            return exit_failure;
    }
    const int status = write_out(invocation, integer_samples_text(symbols.npy, outcome.output));
    // Said after the samples are written, so that it ends what rrc has to say.
    if (status == exit_success && request.taps.overflow == ex::Overflow::saturate) {
        const std::int64_t taps = outcome.quantised->clamped;
        report(std::to_string(taps) + (taps == 1 ? " tap" : " taps") + " and " + std::to_string(outcome.clamped) +
               (outcome.clamped == 1 ? " output" : " outputs") + " clamped");
    }
    return status;
}

}  // namespace

int run_shape(const Invocation& invocation) {
    // The samples and their shaping are held whole: a file larger than the
    // memory ends with a line, not an exception.
    try {
        return shape_samples(invocation);
    } catch (const std::bad_alloc&) {
        return out_of_memory("the samples");
    }
}

}  // namespace rrc
