// rrc sweep: the figures of every combination, one row each, in a fixed
// order whatever the number of jobs.
//
// The rows are computed on worker threads through sweep::RowWindow; the
// program's thread writes them in order, each run of ready rows in one
// write, so that every write holds whole rows. Under a tight memory limit
// the sweep goes on with fewer threads, each design's memory freed for the
// others, and ends only when the program's thread, the last one left,
// cannot compute a row.
#include <algorithm>
#include <chrono>
#include <cstdint>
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
#include "sweep/row_window.h"

namespace rrc {

namespace {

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

    sweep::RowWindow window(
        sweep.total(), [&](std::int64_t r) { return row_of(sweep, r, json); }, status == exit_success ? jobs : 0);
    ProgressBar progress(window.total());
    std::vector<std::string> taken;
    std::string rows;
    while (status == exit_success && window.taken() < window.total()) {
        taken.clear();
        if (!window.take(std::chrono::milliseconds(100), &taken)) {
            status = out_of_memory("a design");
            break;
        }
        if (!taken.empty()) {
            rows.clear();
            for (const std::string& row : taken) rows += row;
            if (output.to_console) progress.clear();
            status = write_rows(&output, rows, true);
        }
        progress.update(window.taken());
    }
    window.stop();
    progress.finish();
    return close_output(&output, status);
}

}  // namespace rrc
