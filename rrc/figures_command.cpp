// rrc figures: the design's figures as text or JSON.
#include "design/figures_text.h"
#include "rrc/commands.h"
#include "rrc/design_figures.h"
#include "rrc/streams.h"

namespace rrc {

int run_figures(const Invocation& invocation) {
    design::Values values;
    if (auto refusal = design::read_design_values(invocation.fs, invocation.m, invocation.l, invocation.alpha, &values))
        return usage_error(refusal->message());
    const std::optional<design::Figures> figures = figures_of(values);
    if (!figures) {
        report("out of memory for the design");
        return exit_failure;
    }
    return write_standard_output(invocation.json ? design::figures_json(*figures) : design::figures_text(*figures));
}

}  // namespace rrc
