// rrc export --format vhdl-interpolator|sv-interpolator: the bit-true
// interpolator as synthesisable HDL, or with --testbench its test bench,
// written as rrc export writes its other formats.
#include <memory>
#include <optional>
#include <string>

#include "app/version.h"
#include "design/design.h"
#include "design/design_values.h"
#include "design/export/bit_true.h"
#include "design/export/export.h"
#include "design/export/interpolator.h"
#include "platform/platform.h"
#include "rrc/commands.h"
#include "rrc/quantisation_options.h"
#include "rrc/signal_options.h"
#include "rrc/streams.h"

namespace rrc {

namespace ex = design::exports;

bool is_interpolator_format(const std::string& format) {
    return format == "vhdl-interpolator" || format == "sv-interpolator";
}

std::optional<std::string> interpolator_only_refusal(const Invocation& invocation) {
    const struct {
        const char* option;
        bool given;
    } options[] = {{"--input-bits", !invocation.input_bits.empty()},
                   {"--input-frac", !invocation.input_frac.empty()},
                   {"--output-bits", !invocation.output_bits.empty()},
                   {"--output-frac", !invocation.output_frac.empty()},
                   {"--testbench", invocation.testbench}};
    for (const auto& option : options)
        if (option.given) return std::string(option.option) + ": only for vhdl-interpolator and sv-interpolator";
    return std::nullopt;
}

int run_interpolator_export(const Invocation& invocation) {
    design::Values values;
    if (auto refusal = design::read_design_values(invocation.fs, invocation.m, invocation.l, invocation.alpha, &values))
        return usage_error(refusal->message());
    const ex::HdlLanguage language =
        invocation.export_format == "vhdl-interpolator" ? ex::HdlLanguage::vhdl : ex::HdlLanguage::sv;
    QuantisationOptions quantisation;
    if (auto refusal = read_quantisation_options(invocation, &quantisation)) return usage_error(*refusal);
    if (!quantisation.request) return usage_error("--format: " + invocation.export_format + " holds fixed-point integers: give --bits");
    ex::BitTrueRequest signal;
    signal.taps = *quantisation.request;
    if (auto refusal = read_signal_options(invocation, true, ex::max_hdl_signal_bits, &signal))
        return usage_error(*refusal);
    if (invocation.layout != "direct")
        return usage_error("--layout: " + invocation.export_format + " lays out its taps by phase itself");
    if (auto refusal = ex::name_refusal(invocation.name, language == ex::HdlLanguage::vhdl ? ex::Format::vhdl : ex::Format::sv))
        return usage_error("--name: " + *refusal);
    if (invocation.output_given && invocation.output.empty()) return usage_error("-o: the file name is empty");

    const std::unique_ptr<design::Design> computed = design::new_design();
    if (!computed || design::compute_design(values, *computed) != design::Status::ok)
        return out_of_memory("the design");
    ex::QuantiseOutcome outcome = ex::quantise(computed->taps(), signal.taps);
    if (!outcome.quantised) {
        ex::BitTrueOutcome failure;
        failure.failure = ex::BitTrueFailure::tap_overflow;
        failure.tap = outcome.overflow;
        report(ex::failure_message(failure, signal, computed->parameters.N) + " (--overflow saturate clamps it)");
        return exit_failure;
    }

    ex::InterpolatorRequest request;
    request.taps.design = values;
    request.taps.taps = computed->taps();
    request.taps.t = computed->times();
    request.taps.quantised = &*outcome.quantised;
    request.taps.format = language == ex::HdlLanguage::vhdl ? ex::Format::vhdl : ex::Format::sv;
    request.taps.name = invocation.name;
    const std::string generator = "rrc " RRCDESIGN_VERSION;
    request.taps.generator = generator;
    request.signal = signal;
    request.language = language;
    request.testbench = invocation.testbench;
    const std::string text = ex::write_interpolator(request);

    if (!invocation.output_given) return write_standard_output(text);
    if (const int code = platform::write_whole_file(invocation.output, text.data(), text.size())) {
        report("cannot write " + invocation.output + ": " + system_reason(code));
        return exit_failure;
    }
    return exit_success;
}

}  // namespace rrc
