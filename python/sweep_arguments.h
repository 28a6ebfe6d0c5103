// The arguments of rrcdesign.sweep read as rrc sweep reads its options: the
// lists, each within rrc's cap on a list, the combinations within rrc's cap,
// and the number of jobs within rrc's range.
#pragma once

#include <cstdint>

#include <pybind11/pybind11.h>

#include "design/sweep_plan.h"

namespace rrcpy {

namespace py = pybind11;

// FS one value; each of M, L and ALPHA a str in rrc's list grammar ("4,8" or
// "0:1:0.05"), one value, or an iterable of values, read no further than
// one value past the cap. A bytes-like object is no list of values.
// The plan's pairs formed; raises ValueError (rrc's message) or TypeError.
design::SweepPlan sweep_plan_from_python(const py::handle& fs, const py::handle& m, const py::handle& l,
                                         const py::handle& alpha);

// None: the number of processors, within [1, max_jobs]; otherwise an int
// within [1, max_jobs].
std::int32_t jobs_from_python(const py::handle& jobs);

}  // namespace rrcpy
