// rrc export: the taps in one file format, in full precision or as
// fixed-point integers, to standard output or to a file written whole and
// renamed into place.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/version.h"
#include "design/design.h"
#include "design/design_values.h"
#include "design/export/export.h"
#include "design/export/quantise.h"
#include "design/export/quantise_options.h"
#include "design/shortest_decimal.h"
#include "platform/platform.h"
#include "rrc/choice_options.h"
#include "rrc/commands.h"
#include "rrc/quantisation_options.h"
#include "rrc/streams.h"

namespace rrc {

namespace ex = design::exports;

int run_export(const Invocation& invocation) {
    if (is_interpolator_format(invocation.export_format)) return run_interpolator_export(invocation);
    if (auto refusal = interpolator_only_refusal(invocation)) return usage_error(*refusal);
    design::Values values;
    if (auto refusal = design::read_design_values(invocation.fs, invocation.m, invocation.l, invocation.alpha, &values))
        return usage_error(refusal->message());
    NamedChoices choices;
    if (auto refusal = read_choice_options(invocation, &choices)) return usage_error(*refusal);
    // CLI11 has checked the names against these lists already.
    const ex::Format format = *ex::format_from_name(invocation.export_format);
    const ex::Layout layout = *ex::layout_from_name(invocation.layout);
    QuantisationOptions quantisation;
    if (auto refusal = read_quantisation_options(invocation, &quantisation)) return usage_error(*refusal);
    if (auto refusal = ex::combination_refusal(format, layout, quantisation.request.has_value()))
        return usage_error("--format: " + *refusal);
    if (auto refusal = ex::name_refusal(invocation.name, format)) return usage_error("--name: " + *refusal);
    const bool to_file = invocation.output_given;
    if (to_file && invocation.output.empty()) return usage_error("-o: the file name is empty");

    const std::unique_ptr<design::Design> computed = design::new_design();
    if (!computed || design::compute_design(values, choices.choices, *computed) != design::Status::ok)
        return out_of_memory("the design");
    std::optional<ex::Quantised> quantised;
    if (quantisation.request) {
        ex::QuantiseOutcome outcome = ex::quantise(computed->taps(), *quantisation.request);
        if (!outcome.quantised) {
            report(ex::overflow_line(outcome.overflow, computed->parameters.N, quantisation.request->bits) +
                   " (--overflow saturate clamps it)");
            return exit_failure;
        }
        quantised = std::move(outcome.quantised);
    }

    ex::ExportRequest request;
    request.design = values;
    request.choices = choices.named ? &choices.choices : nullptr;
    request.taps = computed->taps();
    request.t = computed->times();
    request.quantised = quantised ? &*quantised : nullptr;
    request.format = format;
    request.layout = layout;
    request.name = invocation.name;
    const std::string generator = "rrc " RRCDESIGN_VERSION;
    request.generator = generator;
    const std::string text = ex::write_export(request);

    int status = exit_success;
    if (!to_file) {
        status = write_standard_output(text);
    } else if (const int code = platform::write_whole_file(invocation.output, text.data(), text.size())) {
        report("cannot write " + invocation.output + ": " + system_reason(code));
        status = exit_failure;
    }
    // Said after the taps are written, so that it ends what rrc has to say.
    if (status == exit_success && quantised && quantised->overflow == ex::Overflow::saturate) {
        report(std::to_string(quantised->clamped) + (quantised->clamped == 1 ? " tap" : " taps") +
               " clamped to the " + std::to_string(quantised->bits) + "-bit range");
    }
    return status;
}

}  // namespace rrc
