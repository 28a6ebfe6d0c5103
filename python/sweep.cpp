// The rows of a sweep, computed on worker threads with the interpreter's lock
// released (sweep::RowWindow, as rrc sweep computes them) and handed to
// Python in rrc sweep's order, a run of ready rows at a time.
//
// Python's thread waits for the next run a twentieth of a second at a time
// and checks the interpreter's pending signals between waits (the module
// has no signal handler of its own): a control-C raises KeyboardInterrupt
// after at most that wait and the workers' stop, which their designs heed
// within a few milliseconds.
#include "python/sweep.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/design.h"
#include "design/figures.h"
#include "design/figures_text.h"
#include "design/sweep_plan.h"
#include "python/choices_from_python.h"
#include "python/sweep_arguments.h"
#include "sweep/row_window.h"

namespace rrcpy {

namespace {

// A tenth of the half second a control-C may take.
constexpr std::chrono::milliseconds signal_check_interval{50};

[[noreturn]] void no_memory() {
    PyErr_NoMemory();
    throw py::error_already_set();
}

// The plan's designs, each with every combination of the choices
// innermost, as rrc sweep orders them; `named` when a choice keyword was
// given, and then each row names its choices.
struct ChoicePlan {
    design::SweepPlan plan;
    std::vector<design::Choices> choices;
    bool named = false;

    std::int64_t rows() const { return plan.designs() * static_cast<std::int64_t>(choices.size()); }
};

// The JSON text of row r, from the taps alone; empty when its memory
// cannot be had. A design takes at most a few milliseconds (a few tens for
// the longest), so a stopped sweep waits for no more than one design per
// worker.
std::string row_text(const ChoicePlan& sweep, std::int64_t r) {
    try {
        const auto per_design = static_cast<std::int64_t>(sweep.choices.size());
        const design::Choices& choices = sweep.choices[static_cast<std::size_t>(r % per_design)];
        const std::unique_ptr<design::Design> d = design::new_design();
        if (!d || design::compute_design_taps(sweep.plan.design(r / per_design), choices, *d) != design::Status::ok)
            return "";
        design::Figures figures;
        if (design::compute_figures(*d, figures) != design::Status::ok) return "";
        return design::figures_json(figures, sweep.named ? &choices : nullptr);
    } catch (const std::bad_alloc&) {
        return "";
    }
}

// The sweep as Python iterates it. Its workers are stopped and joined when
// the last row is taken, when it is closed, when taking a row fails or is
// interrupted, and when it is collected.
class SweepRows {
public:
    // As many workers as the system gives, at most one a row; with none,
    // Python's thread computes each row itself.
    SweepRows(ChoicePlan plan, std::int32_t jobs)
        : plan_(std::move(plan)),
          window_(plan_.rows(), [this](std::int64_t r) { return row_text(plan_, r); },
                  std::min<std::int64_t>(jobs, plan_.rows())) {}
    SweepRows(const SweepRows&) = delete;
    SweepRows& operator=(const SweepRows&) = delete;
    // Collected with the interpreter's lock held: the workers take no
    // Python object, and each ends its design within milliseconds.
    ~SweepRows() { window_.stop(); }

    // The next row's JSON text, or none after the last. Called with the
    // interpreter's lock, which it releases while it waits.
    std::optional<std::string> next_text() {
        const Busy busy(*this);
        while (!ended_ && next_taken_ == taken_.size() && window_.taken() < window_.total()) {
            taken_.clear();
            next_taken_ = 0;
            bool computed;
            {
                py::gil_scoped_release unlocked;
                computed = window_.take(signal_check_interval, &taken_);
            }
            if (PyErr_CheckSignals() != 0) {
                py::error_already_set interruption;
                end();
                throw interruption;
            }
            if (!computed) {
                end();
                no_memory();
            }
        }
        if (ended_ || next_taken_ == taken_.size()) {
            end();
            return std::nullopt;
        }
        return std::move(taken_[next_taken_++]);
    }

    // Stops the workers; no row follows.
    void close() {
        const Busy busy(*this);
        end();
    }

private:
    // One call at a time: a second thread's call while the first waits with
    // the lock released is refused, as a running generator refuses it.
    struct Busy {
        explicit Busy(SweepRows& rows) : rows_(rows) {
            if (rows_.busy_) throw py::value_error("the sweep's rows are being taken by another call");
            rows_.busy_ = true;
        }
        ~Busy() { rows_.busy_ = false; }
        SweepRows& rows_;
    };

    void end() {
        if (ended_) return;
        ended_ = true;
        taken_.clear();
        next_taken_ = 0;
        py::gil_scoped_release unlocked;
        window_.stop();
    }

    const ChoicePlan plan_;
    sweep::RowWindow window_;
    std::vector<std::string> taken_;  // the run taken last, handed out from next_taken_ on
    std::size_t next_taken_ = 0;
    bool ended_ = false;
    bool busy_ = false;
};

py::object row_dict(const std::string& text) { return py::module_::import("json").attr("loads")(text); }

std::unique_ptr<SweepRows> sweep_rows(const py::object& fs, const py::object& m, const py::object& l,
                                      const py::object& alpha, const py::object& jobs, const py::object& window,
                                      const py::object& shape, const py::object& normalise) {
    ChoicePlan plan;
    plan.plan = sweep_plan_from_python(fs, m, l, alpha);
    // The choices vary innermost, as in rrc sweep, within its cap on the
    // combinations.
    plan.choices = choice_lists_from_python(window, shape, normalise, &plan.named);
    if (static_cast<double>(plan.plan.designs()) * static_cast<double>(plan.choices.size()) >
        static_cast<double>(design::max_combinations))
        throw py::value_error("--window: the sweep has more than " + std::to_string(design::max_combinations) +
                              " combinations");
    const std::int32_t workers = jobs_from_python(jobs);
    return std::make_unique<SweepRows>(std::move(plan), workers);
}

}  // namespace

void bind_sweep(py::module_& module) {
    py::class_<SweepRows>(module, "SweepRows",
                          "The rows of a sweep, one dict at a time, from rrcdesign.sweep_rows(). Rows are "
                          "computed ahead, a few per job; close() or the end of the object stops the work.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__",
             [](SweepRows& rows) {
                 const std::optional<std::string> text = rows.next_text();
                 if (!text) throw py::stop_iteration();
                 return row_dict(*text);
             })
        .def("close", &SweepRows::close, "Stops the sweep's threads; the iteration ends.");
    module.def("sweep_rows", &sweep_rows, py::arg("fs"), py::arg("m"), py::arg("l"), py::arg("alpha"),
               py::arg("jobs") = py::none(), py::kw_only(), py::arg("window") = py::none(),
               py::arg("shape") = py::none(), py::arg("normalise") = py::none(),
               "sweep_rows(fs, m, l, alpha, jobs=None, *, window=None, shape=None, normalise=None) -> iterator "
               "of dict\n\n"
               "The rows of sweep(), each yielded within a twentieth of a second of the moment it and every "
               "row before it are done, so that a sweep of any length takes the memory of a few rows per job. "
               "The arguments are checked when it is called. A control-C raises KeyboardInterrupt within half a second, the threads stopped.");
    // The caps named from the constants rrc sweep keeps too; the texts
    // outlive the module, as pybind11 asks of a doc string.
    static const std::string sweep_doc =
        "sweep(fs, m, l, alpha, jobs=None, *, window=None, shape=None, normalise=None) -> list[dict]\n\n"
        "The figures of every combination of m, l and alpha, the rows of rrc sweep in its order (m "
        "outermost, then l, then alpha; m*l > 8192 left out). Each of m, l, alpha is a str in rrc's list "
        "grammar ('4,8' or '0:1:0.05'), one value, or an iterable of values (not bytes), at most " +
        std::to_string(design::max_list_values) + " of them; at most " + std::to_string(design::max_combinations) +
        " combinations. Computed on `jobs` threads (1 to " + std::to_string(design::max_jobs) +
        "; default: the number of processors) with the GIL released. A control-C raises KeyboardInterrupt "
        "within half a second, the threads stopped. Raises ValueError for a refused value, TypeError for a "
        "wrong type. window, shape and normalise take rrc sweep's lists of names ('hamming,kaiser:8') or "
        "sequences of names; they vary innermost, and each row then names its choices.";
    module.def(
        "sweep",
        [](const py::object& fs, const py::object& m, const py::object& l, const py::object& alpha,
           const py::object& jobs, const py::object& window, const py::object& shape, const py::object& normalise) {
            const std::unique_ptr<SweepRows> rows = sweep_rows(fs, m, l, alpha, jobs, window, shape, normalise);
            py::list out;
            while (const std::optional<std::string> text = rows->next_text()) out.append(row_dict(*text));
            return out;
        },
        py::arg("fs"), py::arg("m"), py::arg("l"), py::arg("alpha"), py::arg("jobs") = py::none(), py::kw_only(),
        py::arg("window") = py::none(), py::arg("shape") = py::none(), py::arg("normalise") = py::none(),
        sweep_doc.c_str());
}

}  // namespace rrcpy
