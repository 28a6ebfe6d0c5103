#include "python/number_arguments.h"

#include <string>

namespace rrcpy {

py::object scalar_of(const py::handle& value) {
    const py::object array_type = py::module_::import("numpy").attr("ndarray");
    if (py::isinstance(value, array_type) && value.attr("ndim").cast<int>() == 0)
        return value.attr("__getitem__")(py::tuple());
    return py::reinterpret_borrow<py::object>(value);
}

bool is_bool(const py::handle& value) {
    return PyBool_Check(value.ptr()) || py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

std::optional<py::int_> integer_of(const py::handle& given) {
    const py::object value = scalar_of(given);
    if (is_bool(value) || py::isinstance<py::str>(value)) return std::nullopt;
    if (PyLong_Check(value.ptr())) return py::reinterpret_borrow<py::int_>(value);
    // __index__ is the promise of an exact integer; numpy's float scalars
    // do not make it.
    if (!PyIndex_Check(value.ptr())) return std::nullopt;
    // An array of one element has __index__ too, and refuses it.
    PyObject* index = PyNumber_Index(value.ptr());
    if (!index) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
        PyErr_Clear();
        return std::nullopt;
    }
    return py::reinterpret_steal<py::int_>(index);
}

std::optional<double> real_of(const py::handle& given) {
    const py::object value = scalar_of(given);
    // An array of one element has __float__ too: it is no scalar.
    if (py::isinstance(value, py::module_::import("numpy").attr("ndarray"))) return std::nullopt;
    if (is_bool(value) || py::isinstance<py::str>(value) || integer_of(value)) return std::nullopt;
    if (PyFloat_Check(value.ptr())) return PyFloat_AS_DOUBLE(value.ptr());
    const PyNumberMethods* number = Py_TYPE(value.ptr())->tp_as_number;
    if (!number || !number->nb_float) return std::nullopt;
    const double result = PyFloat_AsDouble(value.ptr());
    if (result == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return result;
}

int small_integer(const py::handle& value, const char* name, int low, int high) {
    const auto integer = integer_of(value);
    if (!integer) throw py::type_error(std::string(name) + " must be an int, not " + type_name(value));
    int overflow = 0;
    const long long result = PyLong_AsLongLongAndOverflow(integer->ptr(), &overflow);
    if (overflow != 0 || result < low || result > high)
        throw py::value_error(std::string(name) + " must lie within [" + std::to_string(low) + ", " +
                              std::to_string(high) + "]");
    return static_cast<int>(result);
}

std::string integer_text(const py::int_& value) { return py::str(py::handle(value)).cast<std::string>(); }

std::optional<std::string> integer_or_str_text(const py::handle& value) {
    if (const auto integer = integer_of(value)) return integer_text(*integer);
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    return std::nullopt;
}

std::string type_name(const py::handle& value) {
    return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

}  // namespace rrcpy
