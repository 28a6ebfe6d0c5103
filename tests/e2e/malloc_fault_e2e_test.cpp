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

#include "hostile_run.h"

namespace {

struct FaultRun {
    bool hung = false;
    int status = -1;
    int term_signal = 0;
    std::string err;
};

FaultRun run_with_fault_at(const std::string& dir, long nth) {
    const std::string input = dir + "/.stdin";
    const std::string fault_at = std::to_string(nth);
    e2e::write_file(input, e2e::largest_design());
    int err_pipe[2];
    if (pipe(err_pipe) != 0) std::abort();
    pid_t child = fork();
    if (child == 0) {
        e2e::child_streams(dir.c_str(), input.c_str(), err_pipe[1], err_pipe[0]);
        setenv("RRC_MALLOC_FAULT", fault_at.c_str(), 1);
        execl(RRCDESIGN_MALLOC_FAULT_BINARY, "rrcdesign", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err_pipe[1]);
    FaultRun run;
    std::thread reader([&] { run.err = e2e::read_all(err_pipe[0]); });
    // A deadlocked ending never exits; ten seconds is far beyond a run.
    int wait_status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &wait_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.hung = true;
            kill(child, SIGKILL);
            waitpid(child, &wait_status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reader.join();
    close(err_pipe[0]);
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) run.term_signal = WTERMSIG(wait_status);
    return run;
}

TEST(FaultInsideTheHeap, IsReportedWithoutWaitingForTheHeap) {
    int faulted = 0;
    for (long nth = 1;; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        ASSERT_LT(nth, 5000) << "the runs never stopped faulting";
        e2e::TempDir dir;
        const FaultRun run = run_with_fault_at(dir.path(), nth);
        ASSERT_FALSE(run.hung) << "the fault report or the ending waited for the heap";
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
