// SIGTERM and the other signals that end the process without a report, at
// random moments of many runs of the largest design. Each run ends as that
// signal (or normally, when the signal came after its end), and every file
// holds whole records: the record under way when the signal comes is
// finished first, and so is the cut of an existing file's old tail behind
// the first record.
//
//   RRC_STRESS_RUNS   number of SIGTERM runs (default 300)
//   RRC_STRESS_SEED   seed of the moments (default: from the clock; printed)
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Ended {
    int status = -1;  // exit status, -1 when a signal ended the run
    int term_signal = 0;
    std::string err;
    Clock::duration after_signal{};  // from the signal to the end
};

// Longer than any complete file: a run stopped before a file's first record
// leaves it so; any later stop must have cut it behind a record of the run.
std::string old_content() {
    std::string old;
    while (old.size() < 300000) old += "an older record of another design\r\n";
    return old;
}

// Starts the largest design in `dir` (each file existing with old content)
// and sends `signal_number` after `delay`, counted from the exec (none when
// negative). Standard output goes to the null device, or to a pipe that is
// read only after the end; standard error is caught.
Ended run_signalled(const std::string& dir, int signal_number, Clock::duration delay,
                    bool out_to_unread_pipe = false, const std::string& answers = e2e::largest_design()) {
    for (const char* name : e2e::design_files) e2e::write_file(dir + "/" + name, old_content());
    e2e::RunOptions options;
    options.out = out_to_unread_pipe ? e2e::OutputTo::pipe : e2e::OutputTo::null;
    e2e::Running program(dir, answers, options);
    Clock::time_point signalled = program.started();
    if (delay >= Clock::duration::zero()) {
        std::this_thread::sleep_until(program.started() + delay);
        signalled = Clock::now();
        program.send(signal_number);
    }
    while (!program.ended()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    Ended ended;
    ended.after_signal = Clock::now() - signalled;
    const e2e::RunResult run = program.finish();
    ended.status = run.term_signal == 0 ? run.status : -1;
    ended.term_signal = run.term_signal;
    ended.err = run.err;
    return ended;
}

// Empty when the file is as it was (the run never wrote to it) or a prefix
// of its complete content ending with a whole record; else what is wrong.
std::string file_problem(const std::string& dir, int f, bool* complete) {
    const std::string content = e2e::read_file(dir + "/" + e2e::design_files[f]);
    *complete = content == e2e::complete_file(f);
    if (content == old_content()) return "";
    return e2e::whole_record_prefix_problem(content, e2e::complete_file(f));
}

Clock::duration whole_run_time() {
    e2e::TempDir dir;
    const Clock::time_point before = Clock::now();
    const Ended run = run_signalled(dir.path(), 0, Clock::duration(-1));
    if (run.status != 0) std::abort();
    return Clock::now() - before;
}

TEST(TerminationSignals, SigtermAtRandomMomentsLeavesWholeRecords) {
    int runs = 300;
    if (const char* text = std::getenv("RRC_STRESS_RUNS")) runs = std::atoi(text);
    unsigned seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
    if (const char* text = std::getenv("RRC_STRESS_SEED")) seed = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    RecordProperty("seed", std::to_string(seed));
    std::printf("SIGTERM stress: %d runs, RRC_STRESS_SEED=%u\n", runs, seed);

    std::mt19937_64 random(seed);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(whole_run_time()).count() * 11 / 10);
    int ended_by_signal = 0;
    for (int i = 0; i < runs; ++i) {
        const auto delay = std::chrono::microseconds(moment(random));
        SCOPED_TRACE("run " + std::to_string(i) + ", SIGTERM after " + std::to_string(delay.count()) + " us");
        e2e::TempDir dir;
        const Ended run = run_signalled(dir.path(), SIGTERM, delay);
        ASSERT_EQ(run.err, "");
        bool all_complete = true;
        for (int f = 0; f < 3; ++f) {
            bool complete = false;
            ASSERT_EQ(file_problem(dir.path(), f, &complete), "") << e2e::design_files[f];
            all_complete = all_complete && complete;
        }
        if (run.term_signal == 0) {
            // Only a run that was over before the signal ends by itself.
            ASSERT_EQ(run.status, 0);
            ASSERT_TRUE(all_complete);
            continue;
        }
        ASSERT_EQ(run.term_signal, SIGTERM);
        ++ended_by_signal;
    }
    std::printf("SIGTERM stress: %d of %d runs ended by the signal, every file whole records\n", ended_by_signal,
                runs);
    if (runs >= 20) {
        EXPECT_GT(ended_by_signal, 0);
    }
}

// Each signal of the kind ends the run as itself, in the middle of the
// writing, with whole records.
TEST(TerminationSignals, EachEndsTheRunAsItselfWithWholeRecords) {
    const Clock::duration whole = whole_run_time();
    const int signals[] = {SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGSTKFLT};
    for (int signal_number : signals) {
        SCOPED_TRACE(strsignal(signal_number));
        // On a loaded machine one run's time is a poor guess of the next
        // one's: a run that ended before its signal is run again with half
        // the delay.
        std::unique_ptr<e2e::TempDir> dir;
        Ended run;
        for (Clock::duration delay = whole / 2;; delay /= 2) {
            dir = std::make_unique<e2e::TempDir>();
            run = run_signalled(dir->path(), signal_number, delay);
            if (run.term_signal != 0 || run.status != 0 || delay < std::chrono::milliseconds(1)) break;
        }
        EXPECT_EQ(run.term_signal, signal_number);
        EXPECT_EQ(run.err, "");
        for (int f = 0; f < 3; ++f) {
            bool complete = false;
            EXPECT_EQ(file_problem(dir->path(), f, &complete), "") << e2e::design_files[f];
        }
    }
}

// A record blocked for good (the response goes to standard output, a pipe
// nobody reads) holds the signal back for about a second, not for ever.
TEST(TerminationSignals, ARecordBlockedForGoodHoldsTheSignalBackAboutASecond) {
    e2e::TempDir dir;
    const Ended run = run_signalled(dir.path(), SIGTERM, std::chrono::milliseconds(1500), true,
                                    e2e::largest_design("list.txt", "poly.txt", "CON"));
    EXPECT_EQ(run.term_signal, SIGTERM);
    EXPECT_GE(run.after_signal, std::chrono::milliseconds(900));
    EXPECT_LT(run.after_signal, std::chrono::seconds(5));
}

}  // namespace
