// The figures of one design, for rrc figures and every row of rrc sweep.
#pragma once

#include <optional>

#include "design/choices.h"
#include "design/design_values.h"
#include "design/figures.h"

namespace rrc {

// Safe to call from several threads at once. Nothing when the memory for
// the design cannot be had (the values are checked beforehand).
std::optional<design::Figures> figures_of(const design::Values& values, const design::Choices& choices = {});

}  // namespace rrc
