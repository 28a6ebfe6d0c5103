#include "rrc/design_figures.h"

#include <memory>

#include "design/design.h"

namespace rrc {

std::optional<design::Figures> figures_of(const design::Values& values, const design::Choices& choices) {
    const std::unique_ptr<design::Design> computed = design::new_design();
    if (!computed) return std::nullopt;
    if (design::compute_design_taps(values, choices, *computed) != design::Status::ok)
        return std::nullopt;
    design::Figures figures;
    if (design::compute_figures(*computed, figures) != design::Status::ok) return std::nullopt;
    return figures;
}

}  // namespace rrc
