// Reports of processor faults, control events and severe errors, from a
// small program on the I/O layer.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "run_program.h"

namespace {

// Runs the fault program with one argument; with a signal, sends it once the
// program has said it is ready, then closes its standard input.
e2e::RunResult run_fault_program(const std::string& mode, int signal_number = 0) {
    // Declared before the program, so the directory outlives the object that runs in it.
    e2e::TempDir dir;
    e2e::RunOptions options;
    options.binary = FAULT_PROGRAM_BINARY;
    options.arguments = {mode};
    options.input_from = e2e::InputFrom::by_test;
    e2e::Running program(dir.path(), "", options);
    if (signal_number != 0) {
        // A signal sent earlier could arrive before the program is prepared for it and end it
        // without a report.
        program.await_output("ready\n");
        program.send(signal_number);
    }
    return program.finish();
}

// image (17), PC (16 hex digits), routine, line and source unknown.
const std::regex traceback_row("[^\n]{17}  [0-9A-F]{16}  Unknown {15}Unknown  Unknown\n");
// The image column is 17 wide: 13 characters of name and 4 blanks. The 15 blanks after the routine
// are 10 that fill its 17 columns, a gap of 2, and 3 that set the line field's text to the right
// of its 10.
const std::regex own_row("fault_program {4}  [0-9A-F]{16}  Unknown {15}Unknown  Unknown\n");

// Checks the report from the front: first line, header, then at least one row of the layout and
// one from the program's own image. The search accepts other rows unchecked. A zero term_signal
// shows that the process exited by itself and was not killed by the fault.
void expect_report(const e2e::RunResult& result, const std::string& first_line, int status) {
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.status, status);
    // This must be fatal: with a shorter text the substr below would throw.
    ASSERT_EQ(result.err.substr(0, first_line.size()), first_line) << result.err;
    std::string table = result.err.substr(first_line.size());
    ASSERT_EQ(table.substr(0, e2e::traceback_header.size()), e2e::traceback_header) << result.err;
    std::string rows = table.substr(e2e::traceback_header.size());
    EXPECT_TRUE(std::regex_search(rows, traceback_row)) << result.err;
    EXPECT_TRUE(std::regex_search(rows, own_row)) << result.err;
}

}  // namespace

TEST(ProcessorFault, IsReportedWithTracebackAndItsNumberAsStatus) {
    struct Case {
        const char* mode;
        const char* line;
        int status;
    };
    // In each case the exit status repeats the number in the message.
    const Case cases[] = {
        {"access", "quill: severe (140): Program Exception - access violation\r\n", 140},
        {"illegal", "quill: severe (142): Program Exception - illegal instruction\r\n", 142},
        {"divide", "quill: severe (145): Program Exception - integer divide by zero\r\n", 145},
        {"stack", "quill: severe (152): Program Exception - stack overflow\r\n", 152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        e2e::RunResult result = run_fault_program(c.mode);
        expect_report(result, c.line, c.status);
    }
}

TEST(ProcessorFault, DeepStackEndsTheTableWithTheOverflowNotice) {
    e2e::RunResult result = run_fault_program("stack");
    const std::string notice = "\nStack trace buffer overflow; further frames not shown.\n";
    // Without this check the subtraction below could wrap around on a short report.
    ASSERT_GE(result.err.size(), notice.size());
    EXPECT_EQ(result.err.substr(result.err.size() - notice.size()), notice);
    EXPECT_LE(result.err.size(), 16384u);
    // Together with the line above, this puts the size between 16185 and 16384 bytes.
    EXPECT_GT(result.err.size(), 16384u - 200u);  // the rows filled the report buffer
}

TEST(ProcessorFault, FaultingRoutineIsTheFirstRow) {
    // The row below the header is the faulting instruction in the program's
    // own image, not a frame of the handler.
    e2e::RunResult result = run_fault_program("access");
    std::size_t header = result.err.find(e2e::traceback_header);
    // If the header were missing, the offset computed from npos would be meaningless.
    ASSERT_NE(header, std::string::npos);
    std::string first_row = result.err.substr(header + e2e::traceback_header.size(), 17);
    EXPECT_EQ(first_row, "fault_program    ");
}

// Unlike a fault, an event does not exit with its message number: all three print 200, and the
// status 0, 1 or 2 tells them apart.
TEST(ConsoleEvent, EndsTheRunWithItsReportAndKind) {
    struct Case {
        int signal_number;
        const char* line;
        int status;
    };
    const Case cases[] = {
        {SIGINT, "quill: error (200): program aborting due to control-C event\r\n", 0},
        {SIGQUIT, "quill: error (200): program aborting due to control-BREAK event\r\n", 1},
        {SIGHUP, "quill: error (200): program aborting due to window-CLOSE event\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        e2e::RunResult result = run_fault_program("wait", c.signal_number);
        ASSERT_EQ(result.out, "ready\n");
        EXPECT_EQ(result.term_signal, 0);
        EXPECT_EQ(result.status, c.status);
        ASSERT_EQ(result.err.substr(0, std::strlen(c.line)), c.line) << result.err;
        std::string rest = result.err.substr(std::strlen(c.line));
        EXPECT_EQ(rest.substr(0, e2e::traceback_header.size()), e2e::traceback_header);
        // Any row of the layout is enough here; unlike expect_report, no row from the program's
        // own image is asked for.
        EXPECT_TRUE(std::regex_search(rest, traceback_row)) << result.err;
    }
}

// A severe error raised by the I/O layer, not by the processor, takes the same form: line,
// traceback, and the number as status.
TEST(SevereReport, EndsTheProcessWithTheMessageNumber) {
    e2e::RunResult result = run_fault_program("severe");
    expect_report(result, "quill: severe (29): file not found, unit 10, file /nowhere/x.txt\r\n", 29);
}

// The counterpart to the tests above: without a fault or an event, standard error stays empty.
TEST(NormalEnd, WritesNothingAndEndsWithZero) {
    e2e::RunResult result = run_fault_program("none");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}
