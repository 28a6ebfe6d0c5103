// rrc sweep: the figures of every combination, one row each, in a fixed
// order whatever the number of jobs.
//
// Worker threads claim designs in ascending order and leave each row's text
// in a window of slots; the program's thread writes the rows in order, as
// soon as a row and every row before it are done, whole rows per write. A
// worker claims no design beyond the window, so finished rows never pile up
// behind a slow one.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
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

constexpr std::int32_t most_jobs = 256;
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

    void work() {
        for (;;) {
            std::int64_t r;
            {
                std::unique_lock<std::mutex> hold(mutex_);
                space_.wait(hold, [&] { return stop_ || next_ >= total_ || next_ < written_ + slots(); });
                if (stop_ || next_ >= total_) return;
                r = next_++;
            }
            std::string row = row_of(plan_, r, json_);
            std::lock_guard<std::mutex> hold(mutex_);
            text_[slot(r)] = std::move(row);
            ready_[slot(r)] = true;
            if (r == written_) done_.notify_one();
        }
    }

    // The rows ready from the next one to write on, taken out of the window;
    // empty when the next row is not ready within a tenth of a second. Stops
    // before a row that could not be computed (failed() then says so).
    std::string take_ready() {
        std::unique_lock<std::mutex> hold(mutex_);
        done_.wait_for(hold, std::chrono::milliseconds(100), [&] { return ready_[slot(written_)]; });
        std::string rows;
        while (written_ < total_ && ready_[slot(written_)]) {
            if (text_[slot(written_)].empty()) {
                failed_ = true;
                break;
            }
            rows += text_[slot(written_)];
            text_[slot(written_)].clear();
            ready_[slot(written_)] = false;
            ++written_;
        }
        if (!rows.empty()) space_.notify_all();
        return rows;
    }

    void stop() {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        space_.notify_all();
    }

    std::int64_t written() const { return written_; }
    bool failed() const { return failed_; }
    std::int64_t total() const { return total_; }

private:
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
    bool stop_ = false;
    bool failed_ = false;
};

struct Output {
    platform::Handle handle = platform::standard_output();
    std::string name = "standard output";
    bool to_console = false;
};

int write_rows(const Output& output, const std::string& rows) {
    const int code = platform::write(output.handle, rows.data(), rows.size());
    if (code == 0) return exit_success;
    report("cannot write " + output.name + ": " + system_reason(code));
    return exit_failure;
}

std::optional<int> open_output(const std::string& name, Output* output) {
    if (name.empty()) {
        output->to_console = platform::handle_kind(output->handle) == platform::HandleKind::console;
        return std::nullopt;
    }
    const platform::OpenResult opened = platform::open_file(name, platform::OpenMode::read_write_deny_writers);
    if (opened.failure != platform::OpenFailure::none) {
        report("cannot open " + name + ": " + system_reason(opened.system_error));
        return exit_failure;
    }
    output->handle = opened.handle;
    output->name = name;
    if (platform::handle_kind(opened.handle) == platform::HandleKind::disk_file) {
        if (const int code = platform::set_end_of_file(opened.handle)) {
            report("cannot write " + name + ": " + system_reason(code));
            return exit_failure;
        }
    }
    return std::nullopt;
}

int read_jobs(const std::string& text, std::int32_t* jobs) {
    if (text.empty()) {
        *jobs = static_cast<std::int32_t>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, most_jobs));
        return exit_success;
    }
    if (auto reason = design::read_integer(text, jobs)) return usage_error("--jobs: " + *reason);
    if (*jobs < 1 || *jobs > most_jobs) return usage_error("--jobs: N must lie within [1, 256]");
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
    if (!json) status = write_rows(output, design::figures_csv_header(sweep.named ? &sweep.choices[0] : nullptr));

    RowWindow window(sweep, json, slots_per_job * jobs);
    // The platform's threads, as the dialogue's: the termination signals
    // stay with the program's thread. Started records never move.
    std::vector<platform::Thread> workers(static_cast<std::size_t>(status == exit_success ? jobs : 0));
    std::size_t started = 0;
    while (started < workers.size() &&
           platform::start_thread(&workers[started], [](void* w) { static_cast<RowWindow*>(w)->work(); }, &window))
        ++started;  // as many workers as the system gives
    workers.resize(started);
    ProgressBar progress(window.total());
    if (workers.empty() && status == exit_success) {
        // No thread at all: the program's thread computes every row.
        for (std::int64_t r = 0; r < sweep.total() && status == exit_success; ++r) {
            const std::string row = row_of(sweep, r, json);
            status = row.empty() ? out_of_memory("a design") : write_rows(output, row);
            progress.update(r + 1);
        }
    }
    while (!workers.empty() && status == exit_success && window.written() < window.total()) {
        const std::string rows = window.take_ready();
        if (!rows.empty()) {
            if (output.to_console) progress.clear();
            status = write_rows(output, rows);
        }
        if (status == exit_success && window.failed()) status = out_of_memory("a design");
        progress.update(window.written());
    }
    progress.finish();
    window.stop();
    for (platform::Thread& worker : workers) platform::join_thread(&worker);
    if (!invocation.output.empty()) {
        if (const int code = platform::close(output.handle); code != 0 && status == exit_success) {
            report("cannot write " + output.name + ": " + system_reason(code));
            status = exit_failure;
        }
    }
    return status;
}

}  // namespace rrc
