// The designer's choices from Python keywords: window="kaiser", beta=8.0,
// shape="full", normalise="energy", read by rrc's names and refused with
// rrc's text (ValueError "--window: ...").
#pragma once

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "design/choices.h"

namespace rrcpy {

namespace py = pybind11;

// The choices and whether any keyword was given (then the design's repr and
// rows name them, as rrc names them only when an option is given).
struct GivenChoices {
    design::Choices choices;
    bool given = false;
};

// window: a str, rrc's name ("hann", "kaiser:8") or "kaiser" with beta; beta:
// None or a float or int; shape, normalise: None or a str. None means the
// default and is not counted as given.
GivenChoices choices_from_python(const py::handle& window, const py::handle& beta, const py::handle& shape,
                                 const py::handle& normalise);

// For sweep: window, shape and normalise each None, a str of rrc's
// comma-separated names ("hamming,kaiser:8"), or a sequence of names; every
// combination, the window outermost, then the shape, then the
// normalisation (rrc sweep's order). `named`: any was given.
std::vector<design::Choices> choice_lists_from_python(const py::handle& window, const py::handle& shape,
                                                      const py::handle& normalise, bool* named);

// " window=hamming shape=root normalise=none", or "" when none was given.
std::string choices_repr(const GivenChoices& choices);

}  // namespace rrcpy
