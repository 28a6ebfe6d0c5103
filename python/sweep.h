// rrcdesign.sweep and rrcdesign.sweep_rows: the rows of rrc sweep as dicts,
// all at once or one at a time.
#pragma once

#include <pybind11/pybind11.h>

namespace rrcpy {

namespace py = pybind11;

void bind_sweep(py::module_& module);

}  // namespace rrcpy
