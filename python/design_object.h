// The Python face of one design: the library's design value, owned, with the
// values it was asked for. Everything shown to Python is read from it.
#pragma once

#include <memory>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "design/design.h"
#include "python/choices_from_python.h"

namespace rrcpy {

namespace py = pybind11;

struct DesignObject {
    // The taps, from the start; the rest (times, polyphase rows, response) is
    // computed on the first call of whole(), so that a design asked only for
    // its taps, figures, exports or shaping never computes the response grid.
    std::shared_ptr<design::Design> value;
    design::Values values;
    GivenChoices choices;
    // The arrays shown to Python, each made on its first access and read-only,
    // so that every access gives the same object and none can change it.
    mutable py::object t, taps, polyphase, frequencies, levels_db;

    // The design made whole, once (with the interpreter's lock held, so no
    // two threads complete it together); MemoryError without the memory.
    const design::Design& whole() const;
};

// The four values from Python objects: a float is rounded once from its
// double to single precision; an int or a str goes through the scripts'
// grammar, so that design("2400.1", ...) is the design of `--fs 2400.1`.
// Raises TypeError for any other type and ValueError for a refused value.
design::Values values_from_python(const py::handle& fs, const py::handle& m, const py::handle& l,
                                  const py::handle& alpha);

// Computes the design with the interpreter's lock released; raises
// ValueError (refused) or MemoryError.
DesignObject compute(const design::Values& values, const GivenChoices& choices = {});

void bind_design(py::module_& module);

}  // namespace rrcpy
