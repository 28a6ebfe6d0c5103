// Numbers from Python as Python and numpy treat them: an integer is what
// has __index__ (int, numpy.int64, a 0-d integer array), a real what has
// __float__ (float, numpy.float32, a 0-d float array) or is an integer.
// A bool, Python's or numpy's, is a truth value, not a number: refused,
// though both have __index__.
#pragma once

#include <optional>
#include <string>

#include <pybind11/pybind11.h>

namespace rrcpy {

namespace py = pybind11;

// The value itself, or the one element of a 0-d array.
py::object scalar_of(const py::handle& value);

bool is_bool(const py::handle& value);

// A Python int when the value is an integer (after scalar_of), none
// otherwise.
std::optional<py::int_> integer_of(const py::handle& value);

// The double of a value with __float__ that is no integer and no bool,
// none otherwise.
std::optional<double> real_of(const py::handle& value);

// An integer argument such as bits or jobs: its value, which must fit in
// an int (else ValueError naming `name` and [low, high]); TypeError for
// anything not an integer.
int small_integer(const py::handle& value, const char* name, int low, int high);

// The decimal text of an integer, for the scripts' grammar to read.
std::string integer_text(const py::int_& value);

// The text for the scripts' grammar of an integer (its decimal digits) or
// a str; none for anything else.
std::optional<std::string> integer_or_str_text(const py::handle& value);

std::string type_name(const py::handle& value);

}  // namespace rrcpy
