// Events and faults at the edges of a run: signals that arrive while the
// process starts, a stack limit too small for the usual start, events when
// the event thread cannot be started, and a terminal that goes away while
// the program waits for an answer.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

std::string second_line(const std::string& text) {
    std::size_t end = text.find('\n');
    return end == std::string::npos ? "" : e2e::first_line(text.substr(end + 1));
}

struct StartSignal {
    const char* name;
    int signal;
    int status;
    const char* line;
};

void PrintTo(const StartSignal& s, std::ostream* os) { *os << s.name; }

const StartSignal start_signals[] = {
    {"interrupt", SIGINT, 0, "quill: error (200): program aborting due to control-C event"},
    {"quit", SIGQUIT, 1, "quill: error (200): program aborting due to control-BREAK event"},
    {"hangup", SIGHUP, 2, "quill: error (200): program aborting due to window-CLOSE event"},
    {"segv", SIGSEGV, 140, "quill: severe (140): Program Exception - access violation"},
};

class SignalDuringStart : public ::testing::TestWithParam<StartSignal> {};

// The signal is raised before the program's first instruction: the child
// holds it blocked across exec, so that it is pending when main begins. No
// program can take a signal while the system loader runs; from main on it
// must wait for its handler and be reported, never kill the process.
TEST_P(SignalDuringStart, WaitsForItsHandlerAndIsReported) {
    const StartSignal& s = GetParam();
    e2e::TempDir dir;
    e2e::RunOptions options;
    options.out = e2e::OutputTo::null;
    options.blocked_signal = s.signal;
    options.raise_blocked_signal = true;
    const e2e::RunResult ended = e2e::run_program(dir.path(), e2e::largest_design(), options);
    EXPECT_EQ(ended.term_signal, 0);
    EXPECT_EQ(ended.status, s.status) << ended.err;
    EXPECT_EQ(e2e::first_line(ended.err), s.line);
    EXPECT_EQ(second_line(ended.err) + "\n", e2e::traceback_header);
    for (int f = 0; f < 3; ++f) {
        const std::string content = e2e::read_file(dir.file(e2e::design_files[f]));
        EXPECT_EQ(e2e::whole_record_prefix_problem(content, e2e::complete_file(f)), "") << e2e::design_files[f];
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringStart, ::testing::ValuesIn(start_signals),
                         [](const ::testing::TestParamInfo<StartSignal>& info) { return std::string(info.param.name); });

// 16 KiB of stack: enough for the system to start a small program, not for
// a stack walk on the program's own stack. The run either completes or
// reports its stack overflow; the process never dies of the fault.
TEST(SmallStack, RunCompletesOrReportsTheOverflow) {
#ifdef RRC_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' runtime needs more stack than 16 KiB";
#endif
    for (int attempt = 0; attempt < 5; ++attempt) {
        e2e::TempDir dir;
        e2e::RunOptions setup;
        setup.stack_limit = 16 * 1024;
        const e2e::RunResult run = e2e::run_program(dir.path(), e2e::largest_design(), setup);
        ASSERT_EQ(run.term_signal, 0) << "attempt " << attempt;
        if (run.status == 0) {
            EXPECT_EQ(run.err, "");
            for (int f = 0; f < 3; ++f) EXPECT_EQ(e2e::read_file(dir.file(e2e::design_files[f])), e2e::complete_file(f));
        } else {
            EXPECT_EQ(e2e::first_line(run.err).rfind("quill: severe (", 0), 0u) << run.err;
            EXPECT_NE(run.err.find("Program Exception - stack overflow"), std::string::npos) << run.err;
        }
    }
}

struct Event {
    const char* name;
    int signal;
    int status;
    const char* line;
};

void PrintTo(const Event& e, std::ostream* os) { *os << e.name; }

const Event events[] = {
    {"control_c", SIGINT, 0, "quill: error (200): program aborting due to control-C event"},
    {"control_break", SIGQUIT, 1, "quill: error (200): program aborting due to control-BREAK event"},
    {"window_close", SIGHUP, 2, "quill: error (200): program aborting due to window-CLOSE event"},
};

class WithoutEventThread : public ::testing::TestWithParam<Event> {};

// The fault-injection build refuses to start the event thread
// (RRC_FAULT=thread:1); the events are then handled on the program's
// thread, which waits for its second answer.
TEST_P(WithoutEventThread, EventsAreReportedAllTheSame) {
    const Event& e = GetParam();
    e2e::TempDir dir;
    e2e::RunOptions options;
    options.binary = RRCDESIGN_FAULT_INJECTION_BINARY;
    options.environment = {"RRC_FAULT=thread:1"};
    options.input_from = e2e::InputFrom::by_test;
    e2e::Running program(dir.path(), "", options);
    program.give("list.txt\n");
    ASSERT_TRUE(program.await_output(" ENTER ", 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    program.send(e.signal);
    const e2e::RunResult ended = program.finish();
    EXPECT_EQ(ended.term_signal, 0);
    EXPECT_EQ(ended.status, e.status) << ended.err;
    EXPECT_EQ(e2e::first_line(ended.err), e.line);
    EXPECT_EQ(second_line(ended.err) + "\n", e2e::traceback_header);
    EXPECT_EQ(e2e::read_file(dir.file("list.txt")), "");
}

INSTANTIATE_TEST_SUITE_P(Events, WithoutEventThread, ::testing::ValuesIn(events),
                         [](const ::testing::TestParamInfo<Event>& info) { return std::string(info.param.name); });

// The program waits for its second answer on a terminal (a pseudo-terminal
// whose controlling side the test holds); the test closes the terminal.
// The read fails or ends as the hang-up signal arrives; the hang-up wins:
// window-CLOSE, status 2, never 39 or 24.
TEST(TerminalClosed, IsWindowCloseNotAReadFailure) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        e2e::TempDir dir;
        // Close-on-exec: the terminal hangs up only when the test closes its
        // side, which the program must not hold.
        int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const std::string terminal = ptsname(master);
        e2e::RunOptions options;
        options.terminal = terminal;
        e2e::Running program(dir.path(), "", options);
        ASSERT_EQ(write(master, "list.txt\n", 9), 9);
        std::string out;
        char buffer[256];
        while (e2e::count_of(out, " ENTER ") < 2) {
            ssize_t got = read(master, buffer, sizeof buffer);
            ASSERT_GT(got, 0);
            out.append(buffer, static_cast<std::size_t>(got));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        close(master);
        const e2e::RunResult ended = program.finish();
        EXPECT_EQ(ended.term_signal, 0);
        EXPECT_EQ(ended.status, 2) << ended.err;
        EXPECT_EQ(e2e::first_line(ended.err), "quill: error (200): program aborting due to window-CLOSE event")
            << ended.err;
    }
}

}  // namespace
