// rrcdesign.sweep: the figures of every combination, the rows of rrc sweep,
// computed on worker threads with the interpreter's lock released.
#include "python/sweep.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "design/design_values.h"
#include "design/figures.h"
#include "design/figures_text.h"
#include "design/sweep_plan.h"
#include "python/choices_from_python.h"

namespace rrcpy {

namespace {

std::string type_name(const py::handle& value) {
    return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

[[noreturn]] void refuse(const char* option, const std::string& reason) {
    throw py::value_error(std::string(option) + ": " + reason);
}

// One value of a list: a float rounded once to single precision, or the
// text of an int or a str.
float real_item(const py::handle& item, const char* option) {
    if (py::isinstance<py::float_>(item)) return static_cast<float>(item.cast<double>());
    if (py::isinstance<py::bool_>(item) || !(py::isinstance<py::int_>(item) || py::isinstance<py::str>(item)))
        throw py::type_error(std::string(option) + " values must be floats, ints or strs, not " + type_name(item));
    float value = 0.0f;
    if (const auto reason = design::read_real(py::str(item).cast<std::string>(), &value)) refuse(option, *reason);
    return value;
}

std::int32_t integer_item(const py::handle& item, const char* option) {
    if (py::isinstance<py::bool_>(item) || !(py::isinstance<py::int_>(item) || py::isinstance<py::str>(item)))
        throw py::type_error(std::string(option) + " values must be ints or strs, not " + type_name(item));
    std::int32_t value = 0;
    if (const auto reason = design::read_integer(py::str(item).cast<std::string>(), &value)) refuse(option, *reason);
    return value;
}

// A list: a str in rrc's list grammar ("4,8" or "0:1:0.05"), one value, or
// a sequence of values.
std::vector<float> real_list(const py::handle& given, const char* option) {
    std::vector<float> values;
    if (py::isinstance<py::str>(given)) {
        if (const auto reason = design::read_real_list(given.cast<std::string>(), &values)) refuse(option, *reason);
    } else if (py::isinstance<py::float_>(given) || py::isinstance<py::int_>(given)) {
        values.push_back(real_item(given, option));
    } else {
        for (const py::handle item : py::iter(given)) values.push_back(real_item(item, option));
    }
    return values;
}

std::vector<std::int32_t> integer_list(const py::handle& given, const char* option) {
    std::vector<std::int32_t> values;
    if (py::isinstance<py::str>(given)) {
        if (const auto reason = design::read_integer_list(given.cast<std::string>(), &values)) refuse(option, *reason);
    } else if (py::isinstance<py::int_>(given)) {
        values.push_back(integer_item(given, option));
    } else {
        for (const py::handle item : py::iter(given)) values.push_back(integer_item(item, option));
    }
    return values;
}

struct Row {
    design::Figures figures;
    bool computed = false;
};

void compute_row(const design::Values& values, const design::Choices& choices, Row& row) {
    const std::unique_ptr<design::Design> d = design::new_design();
    if (!d || design::compute_design(values, choices, *d) != design::Status::ok) return;
    row.computed = design::compute_figures(*d, row.figures) == design::Status::ok;
}

}  // namespace

py::list sweep(const py::object& fs, const py::object& m, const py::object& l, const py::object& alpha,
               std::optional<int> jobs, const py::object& window, const py::object& shape,
               const py::object& normalise) {
    design::SweepPlan plan;
    plan.FS = real_item(fs, "--fs");
    plan.M = integer_list(m, "-m");
    plan.L = integer_list(l, "-l");
    plan.ALPHA = real_list(alpha, "--alpha");
    // M outermost, then L, then ALPHA; M*L > 8192 left out, as rrc sweep does.
    if (const auto refusal = design::plan_sweep(&plan)) refuse(refusal->option.c_str(), refusal->reason);
    // The choices vary innermost, as in rrc sweep.
    bool named = false;
    const std::vector<design::Choices> choices = choice_lists_from_python(window, shape, normalise, &named);
    const auto per_design = static_cast<std::int64_t>(choices.size());
    if (static_cast<double>(plan.designs()) * static_cast<double>(per_design) > static_cast<double>(design::max_combinations))
        refuse("--window", "the sweep has more than " + std::to_string(design::max_combinations) + " combinations");
    if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
    const std::int64_t count = plan.designs() * per_design;
    std::vector<Row> rows(static_cast<std::size_t>(count));
    {
        py::gil_scoped_release unlocked;
        const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
        const std::int64_t workers = std::clamp<std::int64_t>(jobs ? *jobs : processors, 1, std::max<std::int64_t>(count, 1));
        std::atomic<std::int64_t> next{0};
        auto work = [&] {
            for (std::int64_t r = next++; r < count; r = next++)
                compute_row(plan.design(r / per_design), choices[static_cast<std::size_t>(r % per_design)],
                            rows[static_cast<std::size_t>(r)]);
        };
        std::vector<std::thread> threads;
        // A thread that cannot be started leaves its share to the others.
        for (std::int64_t w = 1; w < workers; ++w) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        work();
        for (std::thread& thread : threads) thread.join();
    }
    const py::object loads = py::module_::import("json").attr("loads");
    py::list out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].computed) {
            PyErr_NoMemory();
            throw py::error_already_set();
        }
        const design::Choices* shown = named ? &choices[r % choices.size()] : nullptr;
        out.append(loads(design::figures_json(rows[r].figures, shown)));
    }
    return out;
}

}  // namespace rrcpy
