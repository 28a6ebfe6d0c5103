#include "python/choices_from_python.h"

#include <optional>

namespace rrcpy {

namespace {

std::string text_of(const py::handle& value, const char* name) {
    if (!py::isinstance<py::str>(value))
        throw py::type_error(std::string(name) + " must be a str, not " +
                             py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
    return value.cast<std::string>();
}

void refuse_if(const char* option, const std::optional<std::string>& reason) {
    if (reason) throw py::value_error(std::string(option) + ": " + *reason);
}

}  // namespace

GivenChoices choices_from_python(const py::handle& window, const py::handle& beta, const py::handle& shape,
                                 const py::handle& normalise) {
    GivenChoices out;
    if (!window.is_none()) {
        out.given = true;
        const std::string name = text_of(window, "window");
        if (name == "kaiser" && !beta.is_none()) {
            if (py::isinstance<py::bool_>(beta) || !(py::isinstance<py::float_>(beta) || py::isinstance<py::int_>(beta)))
                throw py::type_error("beta must be a float or an int");
            const double b = py::reinterpret_borrow<py::object>(beta).cast<double>();
            refuse_if("--window", design::check_beta(b));
            out.choices.window = design::Window::kaiser;
            out.choices.beta = b;
        } else {
            if (!beta.is_none()) throw py::value_error("--window: only the Kaiser window takes a beta");
            refuse_if("--window", design::read_window(name, &out.choices));
        }
    } else if (!beta.is_none()) {
        throw py::value_error("--window: only the Kaiser window takes a beta");
    }
    if (!shape.is_none()) {
        out.given = true;
        refuse_if("--shape", design::read_shape(text_of(shape, "shape"), &out.choices));
    }
    if (!normalise.is_none()) {
        out.given = true;
        refuse_if("--normalise", design::read_normalise(text_of(normalise, "normalise"), &out.choices));
    }
    return out;
}

std::string choices_repr(const GivenChoices& choices) {
    if (!choices.given) return "";
    return " window=" + design::window_name(choices.choices) +
           " shape=" + std::string(design::shape_name(choices.choices.shape)) +
           " normalise=" + std::string(design::normalise_name(choices.choices.normalise));
}

}  // namespace rrcpy
