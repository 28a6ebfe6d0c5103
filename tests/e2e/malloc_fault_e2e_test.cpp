// A processor fault inside the heap, while the heap's lock is held: every
// allocation of a run of the largest design is made to fault in turn (the
// build of rrcdesign on the hooked heap of tests/malloc_fault). The report
// and the ending after it must take no heap memory and no heap lock: each
// run ends at once with the access-violation report, never hangs, and
// leaves whole records.
#ifdef RRCDESIGN_MALLOC_FAULT_BINARY

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

// A deadlocked ending never exits; ten seconds is far beyond a run.
e2e::RunResult run_with_fault_at(const std::string& dir, long nth) {
    e2e::RunOptions options;
    options.binary = RRCDESIGN_MALLOC_FAULT_BINARY;
    options.environment = {"RRC_MALLOC_FAULT=" + std::to_string(nth)};
    options.out = e2e::OutputTo::null;
    options.time_limit = std::chrono::seconds(10);
    return e2e::run_program(dir, e2e::largest_design(), options);
}

TEST(FaultInsideTheHeap, IsReportedWithoutWaitingForTheHeap) {
    int faulted = 0;
    for (long nth = 1;; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        ASSERT_LT(nth, 5000) << "the runs never stopped faulting";
        e2e::TempDir dir;
        const e2e::RunResult run = run_with_fault_at(dir.path(), nth);
        ASSERT_FALSE(run.timed_out) << "the fault report or the ending waited for the heap";
        ASSERT_EQ(run.term_signal, 0);
        if (run.status == 0) break;  // the run makes fewer allocations than nth
        ++faulted;
        EXPECT_EQ(run.status, 140) << run.err;
        EXPECT_EQ(e2e::first_line(run.err), "quill: severe (140): Program Exception - access violation");
        EXPECT_NE(run.err.find(e2e::traceback_header), std::string::npos);
        for (int f = 0; f < 3; ++f) {
            const std::string content = e2e::read_file(dir.file(e2e::design_files[f]));
            EXPECT_EQ(e2e::whole_record_prefix_problem(content, e2e::complete_file(f)), "")
                << e2e::design_files[f];
        }
    }
    // The program allocates its units and buffers after the handler exists.
    EXPECT_GT(faulted, 5);
}

}  // namespace

#endif
