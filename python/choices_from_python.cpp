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

using Reader = std::optional<std::string> (*)(std::string_view, design::Choices*);

// The names of one option's list, each read into its own copy of the
// defaults.
std::vector<design::Choices> list_of(const py::handle& given, const char* option, const char* name, Reader read) {
    std::vector<std::string> names;
    if (given.is_none()) return {design::Choices{}};
    if (py::isinstance<py::str>(given)) {
        const std::string text = given.cast<std::string>();
        std::string::size_type at = 0;
        for (;;) {
            const std::string::size_type comma = text.find(',', at);
            names.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    } else {
        for (const py::handle item : py::iter(given)) names.push_back(text_of(item, name));
    }
    std::vector<design::Choices> out;
    for (const std::string& n : names) {
        design::Choices one;
        refuse_if(option, read(n, &one));
        out.push_back(one);
    }
    return out;
}

}  // namespace

std::vector<design::Choices> choice_lists_from_python(const py::handle& window, const py::handle& shape,
                                                      const py::handle& normalise, bool* named) {
    const auto windows = list_of(window, "--window", "window", design::read_window);
    const auto shapes = list_of(shape, "--shape", "shape", design::read_shape);
    const auto normalisations = list_of(normalise, "--normalise", "normalise", design::read_normalise);
    *named = !window.is_none() || !shape.is_none() || !normalise.is_none();
    std::vector<design::Choices> out;
    for (const design::Choices& w : windows) {
        for (const design::Choices& s : shapes) {
            for (const design::Choices& n : normalisations) {
                design::Choices one = w;
                one.shape = s.shape;
                one.normalise = n.normalise;
                out.push_back(one);
            }
        }
    }
    return out;
}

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
