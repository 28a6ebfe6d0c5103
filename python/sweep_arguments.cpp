#include "python/sweep_arguments.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "design/design_values.h"
#include "python/number_arguments.h"

namespace rrcpy {

namespace {

[[noreturn]] void refuse(const char* option, const std::string& reason) {
    throw py::value_error(std::string(option) + ": " + reason);
}

// One value of a list: a float or what has __float__, rounded once to
// single precision, or the text of an integer or a str.
float real_item(const py::handle& item, const char* option) {
    if (const auto real = real_of(item)) return static_cast<float>(*real);
    const auto text = integer_or_str_text(item);
    if (!text)
        throw py::type_error(std::string(option) + " values must be floats, ints or strs, not " + type_name(item));
    float value = 0.0f;
    if (const auto reason = design::read_real(*text, &value)) refuse(option, *reason);
    return value;
}

std::int32_t integer_item(const py::handle& item, const char* option) {
    const auto text = integer_or_str_text(item);
    if (!text) throw py::type_error(std::string(option) + " values must be ints or strs, not " + type_name(item));
    std::int32_t value = 0;
    if (const auto reason = design::read_integer(*text, &value)) refuse(option, *reason);
    return value;
}

// bytes iterate as small ints, so b"\x04\x08" would read as 4, 8: text or a
// buffer of bytes is not a list of values.
bool bytes_like(const py::handle& given) {
    return PyBytes_Check(given.ptr()) || PyByteArray_Check(given.ptr()) || PyMemoryView_Check(given.ptr());
}

// A str is read by rrc's list grammar, which keeps its own cap; anything not
// iterable is one value. An iterable is read one value at a time, and the
// value after the cap's last is refused unread, so an endless iterator ends.
template <typename T, typename ReadList, typename ReadItem>
std::vector<T> list_from_python(const py::handle& given, const char* option, ReadList read_list, ReadItem read_item) {
    std::vector<T> values;
    if (py::isinstance<py::str>(given)) {
        if (const auto reason = read_list(given.cast<std::string>(), &values)) refuse(option, *reason);
        return values;
    }
    if (bytes_like(given))
        throw py::type_error(std::string(option) + " must be a str, a value or an iterable of values, not " +
                             type_name(given));
    if (!py::isinstance<py::iterable>(given)) {
        values.push_back(read_item(given, option));
        return values;
    }
    for (const py::handle item : py::iter(given)) {
        if (static_cast<std::int64_t>(values.size()) == design::max_list_values)
            refuse(option, "more than " + std::to_string(design::max_list_values) + " values");
        values.push_back(read_item(item, option));
    }
    return values;
}

}  // namespace

design::SweepPlan sweep_plan_from_python(const py::handle& fs, const py::handle& m, const py::handle& l,
                                         const py::handle& alpha) {
    design::SweepPlan plan;
    plan.FS = real_item(fs, "--fs");
    plan.M = list_from_python<std::int32_t>(m, "-m", design::read_integer_list, integer_item);
    plan.L = list_from_python<std::int32_t>(l, "-l", design::read_integer_list, integer_item);
    plan.ALPHA = list_from_python<float>(alpha, "--alpha", design::read_real_list, real_item);
    // M outermost, then L, then ALPHA; M*L > 512 left out, as rrc sweep does.
    if (const auto refusal = design::plan_sweep(&plan)) refuse(refusal->option.c_str(), refusal->reason);
    return plan;
}

std::int32_t jobs_from_python(const py::handle& jobs) {
    if (jobs.is_none())
        return static_cast<std::int32_t>(
            std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, static_cast<unsigned>(design::max_jobs)));
    if (!integer_of(jobs)) throw py::type_error("jobs must be an int or None, not " + type_name(jobs));
    return small_integer(jobs, "jobs", 1, static_cast<int>(design::max_jobs));
}

}  // namespace rrcpy
