// rrc figures: the design's figures as text or JSON, and with --bits those
// of the quantised taps beside them.
#include <memory>

#include "design/design.h"
#include "design/export/quantised_figures.h"
#include "design/figures_text.h"
#include "rrc/choice_options.h"
#include "rrc/commands.h"
#include "rrc/design_figures.h"
#include "rrc/quantisation_options.h"
#include "rrc/streams.h"

namespace rrc {

int run_figures(const Invocation& invocation) {
    design::Values values;
    if (auto refusal = design::read_design_values(invocation.fs, invocation.m, invocation.l, invocation.alpha, &values))
        return usage_error(refusal->message());
    NamedChoices choices;
    if (auto refusal = read_choice_options(invocation, &choices)) return usage_error(*refusal);
    const design::Choices* named = choices.named ? &choices.choices : nullptr;
    QuantisationOptions quantisation;
    if (auto refusal = read_quantisation_options(invocation, &quantisation)) return usage_error(*refusal);
    if (!quantisation.request) {
        const std::optional<design::Figures> figures = figures_of(values, choices.choices);
        if (!figures) return out_of_memory("the design");
        return write_standard_output(invocation.json ? design::figures_json(*figures, named)
                                                     : design::figures_text(*figures, named));
    }
    const std::unique_ptr<design::Design> computed = design::new_design();
    if (!computed || design::compute_design_taps(values, choices.choices, *computed) != design::Status::ok)
        return out_of_memory("the design");
    design::exports::QuantisedFigures figures;
    if (design::exports::compute_quantised_figures(*computed, *quantisation.request, figures) != design::Status::ok)
        return out_of_memory("the design");
    return write_standard_output(invocation.json ? design::exports::quantised_figures_json(figures, named)
                                                 : design::exports::quantised_figures_text(figures, named));
}

}  // namespace rrc
