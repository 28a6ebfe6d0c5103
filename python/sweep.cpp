// The rows of a sweep, computed on worker threads with the interpreter's lock
// released and handed to Python in rrc sweep's order, each as soon as it and
// every row before it are done.
//
// Workers claim designs in ascending order and leave each row's JSON text in
// a window of slots; a worker claims no design beyond the window, so a sweep
// of any length holds no more than the window's rows. Python's thread waits
// for the next row a twentieth of a second at a time and checks the
// interpreter's pending signals between waits (the module has no signal
// handler of its own): a control-C raises KeyboardInterrupt after at most
// that wait and the workers' stop, which their designs heed within a few
// milliseconds.
#include "python/sweep.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "design/design.h"
#include "design/figures.h"
#include "design/figures_text.h"
#include "design/sweep_plan.h"
#include "python/choices_from_python.h"
#include "python/sweep_arguments.h"

namespace rrcpy {

namespace {

// A tenth of the half second a control-C may take.
constexpr std::chrono::milliseconds signal_check_interval{50};
// Rows in flight per worker, as in rrc sweep.
constexpr std::int64_t slots_per_worker = 16;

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

class RowWindow {
public:
    RowWindow(ChoicePlan plan, std::int64_t slots)
        : plan_(std::move(plan)), total_(plan_.rows()), text_(static_cast<std::size_t>(slots)),
          ready_(static_cast<std::size_t>(slots), false) {}

    // A worker's body: rows claimed in order, as far as the window reaches.
    void work() {
        for (;;) {
            std::int64_t r;
            {
                std::unique_lock<std::mutex> hold(mutex_);
                space_.wait(hold, [&] { return stop_ || next_ >= total_ || next_ < taken_ + slots(); });
                if (stop_ || next_ >= total_) return;
                r = next_++;
            }
            std::string row = row_text(plan_, r);
            std::lock_guard<std::mutex> hold(mutex_);
            text_[slot(r)] = std::move(row);
            ready_[slot(r)] = true;
            if (r == taken_) done_.notify_one();
        }
    }

    // The next row, once a worker has done it within `wait`.
    std::optional<std::string> take(std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!done_.wait_for(hold, wait, [&] { return ready_[slot(taken_)]; })) return std::nullopt;
        std::string row = std::move(text_[slot(taken_)]);
        text_[slot(taken_)] = std::string();
        ready_[slot(taken_)] = false;
        ++taken_;
        space_.notify_one();
        return row;
    }

    // The next row computed on the calling thread, for a sweep without workers.
    std::string compute_next() { return row_text(plan_, taken_++); }

    void stop() {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        space_.notify_all();
    }

    // Called by the taking thread alone, which alone changes taken_.
    bool all_taken() const { return taken_ >= total_; }

private:
    std::int64_t slots() const { return static_cast<std::int64_t>(text_.size()); }
    std::size_t slot(std::int64_t r) const { return static_cast<std::size_t>(r % slots()); }

    const ChoicePlan plan_;
    const std::int64_t total_;
    std::mutex mutex_;
    std::condition_variable space_;
    std::condition_variable done_;
    std::vector<std::string> text_;
    std::vector<bool> ready_;
    std::int64_t next_ = 0;
    std::int64_t taken_ = 0;
    // Set under the mutex, so that no waiting worker misses it.
    bool stop_ = false;
};

// The sweep as Python iterates it. Its workers are stopped and joined when
// the last row is taken, when it is closed, when taking a row fails or is
// interrupted, and when it is collected.
class SweepRows {
public:
    SweepRows(ChoicePlan plan, std::int32_t jobs) {
        const std::int64_t designs = plan.rows();
        const std::int64_t workers = std::min<std::int64_t>(jobs, designs);
        window_ = std::make_unique<RowWindow>(std::move(plan), slots_per_worker * std::max<std::int64_t>(workers, 1));
        // As many workers as the system gives; with none, Python's thread
        // computes each row itself. Reserved first, so that starting a
        // thread is the only step that can fail once one runs.
        workers_.reserve(static_cast<std::size_t>(workers));
        for (std::int64_t w = 0; w < workers; ++w) {
            try {
                workers_.emplace_back([window = window_.get()] { window->work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    SweepRows(const SweepRows&) = delete;
    SweepRows& operator=(const SweepRows&) = delete;
    // Collected with the interpreter's lock held: the workers take no
    // Python object, and each ends its design within milliseconds.
    ~SweepRows() { join_workers(); }

    // The next row's JSON text, or none after the last. Called with the
    // interpreter's lock, which it releases while it waits.
    std::optional<std::string> next_text() {
        const Busy busy(*this);
        while (!ended_ && !window_->all_taken()) {
            std::optional<std::string> row;
            {
                py::gil_scoped_release unlocked;
                row = workers_.empty() ? window_->compute_next() : window_->take(signal_check_interval);
            }
            if (PyErr_CheckSignals() != 0) {
                py::error_already_set interruption;
                end();
                throw interruption;
            }
            if (row) {
                if (row->empty()) {
                    end();
                    no_memory();
                }
                return row;
            }
        }
        end();
        return std::nullopt;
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
        py::gil_scoped_release unlocked;
        join_workers();
    }

    void join_workers() {
        window_->stop();
        for (std::thread& worker : workers_)
            if (worker.joinable()) worker.join();
    }

    std::unique_ptr<RowWindow> window_;
    std::vector<std::thread> workers_;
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
               "The rows of sweep(), each yielded as soon as it and every row before it are done, so that a "
               "sweep of any length takes the memory of a few rows per job. The arguments are checked when it "
               "is called. A control-C raises KeyboardInterrupt within half a second, the threads stopped.");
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
