// rrcdesign.sweep: the rows of rrc sweep as dicts.
#pragma once

#include <optional>

#include "python/design_object.h"

namespace rrcpy {

py::list sweep(const py::object& fs, const py::object& m, const py::object& l, const py::object& alpha,
               std::optional<int> jobs, const py::object& window, const py::object& shape,
               const py::object& normalise);

}  // namespace rrcpy
