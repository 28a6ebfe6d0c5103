// rrc sweep: the figures of every combination, one row each, in a fixed
// order whatever the number of jobs.
//
// Worker threads claim designs in ascending order and leave each row's text
// in a window of slots; the program's thread writes the rows in order, as
// soon as a row and every row before it are done, whole rows per write. A
// worker claims no design beyond the window, so finished rows never pile up
// behind a slow one.
//
// Under a tight memory limit a worker whose design cannot have its memory
// gives its row back and stops, while another worker is left: the sweep
// goes on with fewer threads, each design's memory freed for the others.
// Only the last worker's failure ends the sweep, and only when no worker
// stopped (freeing memory) while it tried.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "design/figures_text.h"
#include "design/sweep_plan.h"
#include "platform/platform.h"
#include "rrc/choice_options.h"
#include "rrc/commands.h"
#include "rrc/design_figures.h"
#include "rrc/progress_bar.h"
#include "rrc/streams.h"

namespace rrc {

namespace {

// Rows in flight per job.
constexpr std::int64_t slots_per_job = 16;

// The sweep's rows: every design of the plan with every combination of the
// choices, the choices innermost.
struct SweepRows {
    const design::SweepPlan& plan;
    std::vector<design::Choices> choices;  // one, the defaults, when no option is given
    bool named = false;                    // the rows name their choices

    std::int64_t total() const { return plan.designs() * static_cast<std::int64_t>(choices.size()); }
};

// The row's text; empty when the design's memory cannot be had.
std::string row_of(const SweepRows& rows, std::int64_t r, bool json) {
    const auto per_design = static_cast<std::int64_t>(rows.choices.size());
    const design::Choices& choices = rows.choices[static_cast<std::size_t>(r % per_design)];
    const std::optional<design::Figures> figures = figures_of(rows.plan.design(r / per_design), choices);
    if (!figures) return "";
    const design::Choices* named = rows.named ? &choices : nullptr;
    return json ? design::figures_json(*figures, named) : design::figures_csv_row(*figures, named);
}


class RowWindow {
public:
    RowWindow(const SweepRows& plan, bool json, std::int64_t slots)
        : plan_(plan), json_(json), total_(plan.total()), text_(static_cast<std::size_t>(slots)),
          ready_(static_cast<std::size_t>(slots), false) {}

    // Lets the workers claim rows once all of them are started, so that
    // each knows how many others there are.
    void open(std::int64_t workers) {
        std::lock_guard<std::mutex> hold(mutex_);
        workers_ = workers;
        open_ = true;
        space_.notify_all();
    }

    // The body of worker `seat`.
    void work(std::size_t seat) {
        for (;;) {
            std::int64_t r;
            std::int64_t stopped_before;
            {
                std::unique_lock<std::mutex> hold(mutex_);
                space_.wait(hold, [&] {
                    return stop_ || (open_ && (!given_back_.empty() || next_ >= total_ || next_ < written_ + slots()));
                });
                if (stop_) return;
                if (!given_back_.empty()) {
                    r = given_back_.back();
                    given_back_.pop_back();
                } else if (next_ < total_) {
                    r = next_++;
                } else {
                    --workers_;  // no row is left to give back to it
                    return;
                }
                stopped_before = workers_stopped_;
            }
            std::string row = row_of(plan_, r, json_);
            std::lock_guard<std::mutex> hold(mutex_);
            if (row.empty() && workers_ == 1 && workers_stopped_ != stopped_before) {
                // Memory was freed while this design tried: once more.
                given_back_.push_back(r);
                continue;
            }
            if (row.empty()) {
                // The row goes to a worker that may still have memory for
                // it, or, from the last one, to the program's thread.
                --workers_;
                ++workers_stopped_;
                given_back_.push_back(r);
                to_join_.push_back(seat);
                space_.notify_all();
                done_.notify_one();
                return;
            }
            text_[slot(r)] = std::move(row);
            ready_[slot(r)] = true;
            if (r == written_) done_.notify_one();
        }
    }

    // The rows ready from the next one to write on, taken out of the window;
    // empty when the next row is not ready within a tenth of a second or
    // every worker has stopped.
    std::string take_ready() {
        std::unique_lock<std::mutex> hold(mutex_);
        done_.wait_for(hold, std::chrono::milliseconds(100), [&] { return ready_[slot(written_)] || workers_ == 0; });
        return ready_rows();
    }

    // The seats of the workers stopped for want of memory since the last
    // call, to be joined: joined, a worker's stack goes back to the system.
    std::vector<std::size_t> take_stopped() {
        std::lock_guard<std::mutex> hold(mutex_);
        return std::exchange(to_join_, {});
    }

    // True once no worker is left to claim a row: each has stopped, for want
    // of memory or of rows.
    bool deserted() {
        std::lock_guard<std::mutex> hold(mutex_);
        return workers_ == 0;
    }

    // Once deserted and the workers joined: the rows ready from the next
    // one on, or else the next row computed on the program's thread; empty
    // when its design's memory cannot be had.
    std::string take_or_compute() {
        std::lock_guard<std::mutex> hold(mutex_);
        if (std::string rows = ready_rows(); !rows.empty()) return rows;
        std::string row = row_of(plan_, written_, json_);
        if (!row.empty()) ++written_;
        return row;
    }

    void stop() {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        space_.notify_all();
    }

    std::int64_t written() const { return written_; }
    std::int64_t total() const { return total_; }

private:
    std::string ready_rows() {
        std::string rows;
        while (written_ < total_ && ready_[slot(written_)]) {
            rows += text_[slot(written_)];
            text_[slot(written_)].clear();
            ready_[slot(written_)] = false;
            ++written_;
        }
        if (!rows.empty()) space_.notify_all();
        return rows;
    }

    std::int64_t slots() const { return static_cast<std::int64_t>(text_.size()); }
    std::size_t slot(std::int64_t r) const { return static_cast<std::size_t>(r % slots()); }

    const SweepRows& plan_;
    const bool json_;
    const std::int64_t total_;
    std::mutex mutex_;
    std::condition_variable space_;
    std::condition_variable done_;
    std::vector<std::string> text_;
    std::vector<bool> ready_;
    std::int64_t next_ = 0;
    std::int64_t written_ = 0;
    std::vector<std::int64_t> given_back_;  // rows to claim before next_, at most one per stopped worker
    std::int64_t workers_ = 0;  // those that may still claim a row
    std::int64_t workers_stopped_ = 0;
    std::vector<std::size_t> to_join_;
    bool open_ = false;
    bool stop_ = false;
};

// Standard output, streamed row by row, or the file of -o: a temporary file
// renamed into place at the end, or where a signal or control-C stops the
// sweep, once at least one row is in it (the rows so far, whole). Either
// way a write of rows is never cut by the end of the process.
struct Output {
    bool to_file = false;
    platform::Output file;
    std::string name = "standard output";
    bool to_console = false;
};

int write_rows(Output* output, const std::string& rows, bool are_rows) {
    const int code = platform::write_output(&output->file, rows.data(), rows.size());
    if (code == 0) {
        if (are_rows) platform::keep_output_when_ended(&output->file);
        return exit_success;
    }
    report("cannot write " + output->name + ": " + system_reason(code));
    return exit_failure;
}

std::optional<int> open_output(const std::string& name, Output* output) {
    if (name.empty()) {
        if (platform::started_without(platform::standard_output())) return standard_output_refusal();
        output->to_console = platform::handle_kind(platform::standard_output()) == platform::HandleKind::console;
        output->file.handle = platform::standard_output();
        output->file.route = platform::OutputRoute::handle;
        return std::nullopt;
    }
    if (const int code = platform::open_output(name, &output->file)) {
        report("cannot open " + name + ": " + system_reason(code));
        return exit_failure;
    }
    output->to_file = true;
    output->name = name;
    return std::nullopt;
}

// The file of -o in place when every row is in it; otherwise the old file
// stays as it was.
int close_output(Output* output, int status) {
    if (!output->to_file) return status;
    if (status != exit_success) {
        platform::abandon_output(&output->file);
        return status;
    }
    if (const int code = platform::finish_outputs(&output->file, 1).code) {
        report("cannot write " + output->name + ": " + system_reason(code));
        return exit_failure;
    }
    return status;
}

int read_jobs(const std::string& text, std::int32_t* jobs) {
    if (text.empty()) {
        *jobs = static_cast<std::int32_t>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, design::max_jobs));
        return exit_success;
    }
    if (auto reason = design::read_integer(text, jobs)) return usage_error("--jobs: " + *reason);
    if (*jobs < 1 || *jobs > design::max_jobs)
        return usage_error("--jobs: N must lie within [1, " + std::to_string(design::max_jobs) + "]");
    return exit_success;
}

}  // namespace

int run_sweep(const Invocation& invocation) {
    design::SweepPlan plan;
    if (auto refusal = design::read_sweep_plan(invocation.fs, invocation.m, invocation.l, invocation.alpha, &plan))
        return usage_error(refusal->message());
    SweepRows sweep{plan, {}, false};
    if (auto refusal = read_choice_lists(invocation, &sweep.choices, &sweep.named)) return usage_error(*refusal);
    if (static_cast<double>(plan.designs()) * static_cast<double>(sweep.choices.size()) >
        static_cast<double>(design::max_combinations))
        return usage_error("--window: the sweep has more than " + std::to_string(design::max_combinations) +
                           " combinations");
    std::int32_t jobs = 0;
    if (const int status = read_jobs(invocation.jobs, &jobs)) return status;
    const bool json = invocation.format == "json";

    Output output;
    if (auto status = open_output(invocation.output, &output)) return *status;
    if (plan.skipped > 0)
        report(std::to_string(plan.skipped) + " combination" + (plan.skipped == 1 ? "" : "s") +
               " with M*L > 8192 skipped");

    int status = exit_success;
    if (!json) status = write_rows(&output, design::figures_csv_header(sweep.named ? &sweep.choices[0] : nullptr), false);

    RowWindow window(sweep, json, slots_per_job * jobs);
    // The platform's threads, as the dialogue's: the termination signals
    // stay with the program's thread. Started records never move. Each
    // stack goes back to the system when its worker is joined.
    struct Seat {
        RowWindow* window;
        std::size_t index;
    };
    std::vector<platform::Thread> workers(static_cast<std::size_t>(status == exit_success ? jobs : 0));
    std::vector<Seat> seats(workers.size());
    std::size_t started = 0;
    while (started < workers.size()) {
        seats[started] = {&window, started};
        if (!platform::start_thread_on_own_stack(
                &workers[started], [](void* s) { static_cast<Seat*>(s)->window->work(static_cast<Seat*>(s)->index); },
                &seats[started]))
            break;
        ++started;  // as many workers as the system gives
    }
    workers.resize(started);
    window.open(static_cast<std::int64_t>(started));
    ProgressBar progress(window.total());
    auto write_taken = [&](const std::string& rows) {
        if (rows.empty()) return;
        if (output.to_console) progress.clear();
        status = write_rows(&output, rows, true);
    };
    while (status == exit_success && window.written() < window.total() && !window.deserted()) {
        write_taken(window.take_ready());
        for (const std::size_t seat : window.take_stopped()) platform::join_thread(&workers[seat]);
        progress.update(window.written());
    }
    // The rest on the program's thread, once every worker has stopped (or
    // none could start) and has given back its stack.
    window.stop();
    for (platform::Thread& worker : workers) platform::join_thread(&worker);
    while (status == exit_success && window.written() < window.total()) {
        const std::string rows = window.take_or_compute();
        if (rows.empty()) status = out_of_memory("a design");
        write_taken(rows);
        progress.update(window.written());
    }
    progress.finish();
    return close_output(&output, status);
}

}  // namespace rrc
