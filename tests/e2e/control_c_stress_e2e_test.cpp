// Control-C at random moments of many runs of the largest design. Each run
// ends with status 0 and either nothing on standard error (the event came
// after the run's end, and the files are complete) or exactly the event's
// report: its line, the traceback header and rows of the traceback layout,
// nothing else (no line of a write to a unit closed under the program).
// Every file holds whole records.
//
//   RRC_STRESS_RUNS   number of runs (default 200)
//   RRC_STRESS_SEED   seed of the moments (default: from the clock; printed)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts the largest design in `dir` and sends SIGINT after `delay` (none
// when negative). SIGINT is held blocked across the start: no program can
// take a signal while the system loader runs, and a shell's control-C at
// that moment kills any program; from main on the program has it pending.
e2e::RunResult run_interrupted(const std::string& dir, Clock::duration delay) {
    e2e::RunOptions options;
    options.out = e2e::OutputTo::null;
    options.blocked_signal = SIGINT;
    e2e::Running program(dir, e2e::largest_design(), options);
    if (delay >= Clock::duration::zero()) {
        std::this_thread::sleep_until(program.started() + delay);
        program.send(SIGINT);
    }
    return program.finish();
}

// Empty when the report is exactly the control-C report; else what is wrong.
std::string report_problem(const std::string& err) {
    const std::string line = "quill: error (200): program aborting due to control-C event\r\n";
    if (err.compare(0, line.size(), line) != 0) return "first line";
    std::size_t at = line.size();
    if (err.compare(at, e2e::traceback_header.size(), e2e::traceback_header) != 0) return "traceback header";
    at += e2e::traceback_header.size();
    // image (17), PC (16 hex digits), routine, line and source unknown.
    static const std::regex row("[^\n]{17}  [0-9A-F]{16}  Unknown {10}     Unknown  Unknown\n");
    int rows = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        if (end == std::string::npos) return "unfinished row";
        if (!std::regex_match(err.begin() + static_cast<std::ptrdiff_t>(at),
                              err.begin() + static_cast<std::ptrdiff_t>(end + 1), row))
            return "row " + std::to_string(rows) + ": " + err.substr(at, end - at);
        at = end + 1;
        ++rows;
    }
    return rows > 0 ? "" : "no rows";
}

TEST(ControlCStress, EveryRunReportsExactlyOnceAndLeavesWholeRecords) {
    int runs = 200;
    if (const char* text = std::getenv("RRC_STRESS_RUNS")) runs = std::atoi(text);
    unsigned seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
    if (const char* text = std::getenv("RRC_STRESS_SEED")) seed = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    RecordProperty("seed", std::to_string(seed));
    std::printf("control-C stress: %d runs, RRC_STRESS_SEED=%u\n", runs, seed);

    // How long a whole run takes here: the moments spread over it and a
    // little beyond.
    Clock::duration whole{};
    {
        e2e::TempDir dir;
        const Clock::time_point before = Clock::now();
        const e2e::RunResult run = run_interrupted(dir.path(), Clock::duration(-1));
        whole = Clock::now() - before;
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.err, "");
    }
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 11 / 10);

    int reported = 0;
    for (int i = 0; i < runs; ++i) {
        const auto delay = std::chrono::microseconds(moment(random));
        SCOPED_TRACE("run " + std::to_string(i) + ", control-C after " + std::to_string(delay.count()) + " us");
        e2e::TempDir dir;
        const e2e::RunResult run = run_interrupted(dir.path(), delay);
        ASSERT_EQ(run.term_signal, 0);
        ASSERT_EQ(run.status, 0) << run.err;
        bool complete = true;
        for (int f = 0; f < 3; ++f) {
            const std::string content = e2e::read_file(dir.file(e2e::design_files[f]));
            ASSERT_EQ(e2e::whole_record_prefix_problem(content, e2e::complete_file(f)), "") << e2e::design_files[f];
            complete = complete && content.size() == e2e::complete_file(f).size();
        }
        if (run.err.empty()) {
            // Only a run that was over before the event says nothing.
            ASSERT_TRUE(complete);
            continue;
        }
        ASSERT_EQ(report_problem(run.err), "") << run.err;
        ++reported;
    }
    // The moments fell inside runs, not all after them (how many depends on
    // how the machine's load stretches the runs).
    if (runs >= 20) {
        EXPECT_GT(reported, 0);
    }
}

}  // namespace
