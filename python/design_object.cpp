// Design objects: the values in, the library's arrays out as numpy copies.
#include "python/design_object.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "design/design_values.h"
#include "python/design_outputs.h"
#include "python/number_arguments.h"
#include "python/shaping.h"

namespace rrcpy {

namespace {

// Copies `count` values into a new one-dimensional numpy array.
template <typename T>
py::array_t<T> array_of(const T* data, std::size_t count) {
    // The array owns its memory, so it stays valid after the design is gone, and writing to it
    // from Python leaves the design unchanged.
    py::array_t<T> out(static_cast<py::ssize_t>(count));
    T* target = out.mutable_data();
    for (std::size_t i = 0; i < count; ++i) target[i] = data[i];
    return out;
}

// The array in `slot`, made by `make` on the first access and then frozen.
template <typename Make>
py::object kept(py::object& slot, Make make) {
    if (!slot) {
        py::object array = make();
        array.attr("setflags")(py::arg("write") = false);
        slot = std::move(array);
    }
    return slot;
}

// The values that make a design, each as design() takes it back: one row
// for each keyword argument of design(). Equality, hashing, pickling and
// the values property go through this table alone, so that a value added to
// design() and here is compared and pickled with the rest. The choices are
// among them only where design() was given one: a choice named, even the
// default, is named in the exports' stamps too, so the two designs differ.
struct ValueField {
    const char* name;
    py::object (*of)(const DesignObject&);  // None where design() had no such keyword
};

const ValueField value_fields[] = {
    {"fs", [](const DesignObject& d) -> py::object { return py::float_(static_cast<double>(d.values.FS)); }},
    {"m", [](const DesignObject& d) -> py::object { return py::int_(d.values.M); }},
    {"l", [](const DesignObject& d) -> py::object { return py::int_(d.values.L); }},
    {"alpha", [](const DesignObject& d) -> py::object { return py::float_(static_cast<double>(d.values.ALPHA)); }},
    {"window",
     [](const DesignObject& d) -> py::object {
         return d.choices.given ? py::object(py::str(design::window_name(d.choices.choices))) : py::none();
     }},
    {"shape",
     [](const DesignObject& d) -> py::object {
         return d.choices.given ? py::object(py::str(std::string(design::shape_name(d.choices.choices.shape))))
                                : py::none();
     }},
    {"normalise",
     [](const DesignObject& d) -> py::object {
         return d.choices.given
                    ? py::object(py::str(std::string(design::normalise_name(d.choices.choices.normalise))))
                    : py::none();
     }},
};

// The records as this table knows them: a value added to design::Values or
// design::Choices changes a size and stops the build here until it has its
// row above.
struct TabledValues {
    float FS;
    std::int64_t M;
    std::int64_t L;
    float ALPHA;
};
static_assert(sizeof(TabledValues) == sizeof(design::Values), "each of design::Values needs its row in value_fields");
struct TabledChoices {
    design::Window window;
    double beta;
    design::Shape shape;
    design::Normalise normalise;
};
static_assert(sizeof(TabledChoices) == sizeof(design::Choices), "each of design::Choices needs its row in value_fields");

py::dict values_dict(const DesignObject& d) {
    py::dict out;
    for (const ValueField& field : value_fields) {
        py::object value = field.of(d);
        if (!value.is_none()) out[field.name] = std::move(value);
    }
    return out;
}

py::tuple values_tuple(const DesignObject& d) {
    py::tuple out(std::size(value_fields));
    for (std::size_t i = 0; i < std::size(value_fields); ++i) out[i] = value_fields[i].of(d);
    return out;
}

[[noreturn]] void refuse(const design::ValueRefusal& refusal) { throw py::value_error(refusal.message()); }

// A real from a float or what has __float__ (one rounding, double to
// single) or from the text of an integer or a str, read by the scripts'
// grammar; then checked as rrc checks it. `option` names it in a refusal,
// as rrc does.
float real_value(const py::handle& value, const char* option, const char* name,
                 std::optional<std::string> (*check)(float)) {
    float result = 0.0f;
    if (const auto real = real_of(value)) {
        result = static_cast<float>(*real);
    } else if (const auto text = integer_or_str_text(value)) {
        if (const auto reason = design::read_real(*text, &result)) refuse({option, *reason});
    } else {
        throw py::type_error(std::string(name) + " must be a float, an int or a str, not " + type_name(value));
    }
    if (const auto reason = check(result)) refuse({option, *reason});
    return result;
}

// An integer from what has __index__, or from a str read by the grammar.
std::int32_t integer_value(const py::handle& value, const char* option, const char* name,
                           std::optional<std::string> (*check)(std::int32_t)) {
    const auto text = integer_or_str_text(value);
    if (!text) throw py::type_error(std::string(name) + " must be an int or a str, not " + type_name(value));
    std::int32_t result = 0;
    if (const auto reason = design::read_integer(*text, &result)) refuse({option, *reason});
    if (const auto reason = check(result)) refuse({option, *reason});
    return result;
}

}  // namespace

design::Values values_from_python(const py::handle& fs, const py::handle& m, const py::handle& l,
                                  const py::handle& alpha) {
    // rrc's order: FS, M, L, ALPHA, then the product, named by -l.
    design::Values values;
    // The first bad value decides the error: with both fs and m wrong, only fs is reported. Moving
    // these lines changes which message the caller sees.
    values.FS = real_value(fs, "--fs", "fs", design::check_fs);
    values.M = integer_value(m, "-m", "m", design::check_samples);
    values.L = integer_value(l, "-l", "l", design::check_truncation);
    values.ALPHA = real_value(alpha, "--alpha", "alpha", design::check_alpha);
    // Comes last because it takes M and L together, after each has passed its own check.
    if (const auto reason = design::check_product(static_cast<std::int32_t>(values.M), static_cast<std::int32_t>(values.L)))
        refuse({"-l", *reason});
    return values;
}

DesignObject compute(const design::Values& values, const GivenChoices& choices) {
    std::shared_ptr<design::Design> d = design::new_design();
    if (!d) {
        PyErr_NoMemory();
        throw py::error_already_set();
    }
    design::Status status;
    {
        py::gil_scoped_release unlocked;
        status = design::compute_design_taps(values, choices.choices, *d);
    }
    if (status == design::Status::refused) throw py::value_error(std::string(design::check_values(values).message));
    if (status != design::Status::ok) {
        PyErr_NoMemory();
        throw py::error_already_set();
    }
    DesignObject made;
    made.value = std::move(d);
    made.values = values;
    made.choices = choices;
    return made;
}

const design::Design& DesignObject::whole() const {
    if (design::complete_design(*value) != design::Status::ok) {
        PyErr_NoMemory();
        throw py::error_already_set();
    }
    return *value;
}

void bind_design(py::module_& module) {
    py::class_<DesignObject> design_class(module, "Design",
                             "One square-root raised-cosine design: the values as used, the taps, the "
                             "polyphase rows and the response, bit for bit the numbers behind the "
                             "program's files. Made by rrcdesign.design().");
    design_class
        .def_property_readonly(
            "fs", [](const DesignObject& d) { return static_cast<double>(d.value->parameters.FS); },
            "FS, the symbol rate, after its rounding to single precision.")
        .def_property_readonly(
            "m", [](const DesignObject& d) { return d.value->parameters.M; }, "M, samples per symbol.")
        .def_property_readonly(
            "l", [](const DesignObject& d) { return d.value->parameters.L; }, "L, the truncation in symbols each side.")
        .def_property_readonly(
            "alpha", [](const DesignObject& d) { return static_cast<double>(d.value->parameters.ALPHA); },
            "ALPHA, the excess bandwidth, after its rounding to single precision.")
        .def_property_readonly(
            "n", [](const DesignObject& d) { return d.value->parameters.N; }, "N = M*L: the taps are g(-N..N).")
        .def_property_readonly(
            "t",
            [](const DesignObject& d) {
                return kept(d.t, [&] {
                    const auto times = d.whole().times();
                    return array_of(times.data(), times.size());
                });
            },
            "The taps' times t(-N..N) in symbol periods (float64, 2N+1 values), as in the list file.")
        .def_property_readonly(
            "taps",
            [](const DesignObject& d) {
                return kept(d.taps, [&] {
                    const auto taps = d.value->taps();
                    return array_of(taps.data(), taps.size());
                });
            },
            "The taps g(-N..N) (float64, 2N+1 values), as in the list file.")
        .def_property_readonly(
            "polyphase",
            [](const DesignObject& d) {
                return kept(d.polyphase, [&] {
                    const design::Design& v = d.whole();
                    const auto rows = static_cast<py::ssize_t>(v.parameters.M);
                    const auto columns = static_cast<py::ssize_t>(v.polyphase_columns());
                    py::array_t<double> out({rows, columns});
                    auto cells = out.mutable_unchecked<2>();
                    for (py::ssize_t i = 0; i < rows; ++i) {
                        const auto row = v.polyphase_row(static_cast<std::int32_t>(i));
                        for (py::ssize_t j = 0; j < columns; ++j) cells(i, j) = row[static_cast<std::size_t>(j)];
                    }
                    return out;
                });
            },
            "The polyphase rows, M x (2L+1) float64: row i holds g(i - N + j*M) while the index "
            "stays within the taps, then zeros.")
        .def_property_readonly(
            "frequencies",
            [](const DesignObject& d) {
                return kept(d.frequencies, [&] {
                    const auto f = d.whole().frequencies();
                    return array_of(f.data(), f.size());
                });
            },
            "The response grid's frequencies (float32), as in the response file.")
        .def_property_readonly(
            "levels_db",
            [](const DesignObject& d) {
                return kept(d.levels_db, [&] {
                    const auto level = d.whole().levels();
                    return array_of(level.data(), level.size());
                });
            },
            "The levels in dB relative to the first point (float64), as in the response file.")
        .def_property_readonly(
            "window", [](const DesignObject& d) { return design::window_name(d.value->choices); },
            "The window as rrc names it: hamming (the default), rectangular, hann, blackman or kaiser:BETA.")
        .def_property_readonly(
            "pulse_shape", [](const DesignObject& d) { return std::string(design::shape_name(d.value->choices.shape)); },
            "root (the square-root raised cosine, the default) or full (the raised cosine).")
        .def_property_readonly(
            "normalise",
            [](const DesignObject& d) { return std::string(design::normalise_name(d.value->choices.normalise)); },
            "none (the default), energy (sum g^2 = 1), dc (sum g = 1) or peak (g(0) = 1).")
        .def_property_readonly(
            "values", [](const DesignObject& d) { return values_dict(d); },
            "The values as design() takes them, by keyword: design(**d.values) == d.")
        .def(
            "__eq__",
            [](const DesignObject& d, const py::object& other) -> py::object {
                if (!py::isinstance<DesignObject>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                return py::bool_(values_tuple(d).equal(values_tuple(other.cast<const DesignObject&>())));
            },
            py::is_operator())
        .def("__hash__", [](const DesignObject& d) { return py::hash(values_tuple(d)); })
        // Pickled as its values: unpickling designs it again, bit for bit the same.
        .def("__reduce__",
             [](const DesignObject& d) {
                 return py::make_tuple(py::module_::import("rrcdesign").attr("_design_from_values"),
                                       py::make_tuple(values_dict(d)));
             })
        .def("__repr__", [](const DesignObject& d) {
            const design::Parameters& p = d.value->parameters;
            return "<rrcdesign.Design fs=" + py::repr(py::float_(p.FS)).cast<std::string>() +
                   " m=" + std::to_string(p.M) + " l=" + std::to_string(p.L) +
                   " alpha=" + py::repr(py::float_(p.ALPHA)).cast<std::string>() + choices_repr(d.choices) + ">";
        });
    bind_outputs(design_class);
    bind_shaping(design_class);
}

}  // namespace rrcpy
