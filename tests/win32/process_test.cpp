// Processor exceptions and console control events on Windows: the fault
// program beside this test ends by a fault or waits for an event, and its
// report and exit status are checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "child_process.h"

namespace {

const std::string traceback_header =
    "Image              PC                Routine            Line        Source             \n";

// The report: the diagnostic line, the traceback header, and rows whose
// innermost one is in the fault program's own image.
void expect_report(const std::string& err, const std::string& line) {
    ASSERT_EQ(err.substr(0, line.size() + 2), line + "\r\n") << err;
    std::string rest = err.substr(line.size() + 2);
    ASSERT_EQ(rest.substr(0, traceback_header.size()), traceback_header) << err;
    std::string rows = rest.substr(traceback_header.size());
    static const std::regex row("[^\n]{17}  [0-9A-F]{16}  Unknown {15}Unknown  Unknown\n");
    std::size_t first_end = rows.find('\n');
    ASSERT_NE(first_end, std::string::npos) << err;
    EXPECT_TRUE(std::regex_match(rows.substr(0, first_end + 1), row)) << err;
    EXPECT_EQ(rows.substr(0, 17), "fault_program.exe") << err;
}

struct FaultCase {
    const char* mode;
    DWORD status;
    const char* line;
};

class Win32Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Win32Faults, ReportAndStatus) {
    const FaultCase& c = GetParam();
    win32_test::ChildResult result = win32_test::run_child(std::string("fault_program.exe ") + c.mode);
    EXPECT_EQ(result.status, c.status) << result.err;
    expect_report(result.err, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, Win32Faults,
    ::testing::Values(FaultCase{"access", 140, "quill: severe (140): Program Exception - access violation"},
                      FaultCase{"illegal", 142, "quill: severe (142): Program Exception - illegal instruction"},
                      FaultCase{"divide", 145, "quill: severe (145): Program Exception - integer divide by zero"},
                      FaultCase{"stack", 152, "quill: severe (152): Program Exception - stack overflow"},
                      FaultCase{"severe", 29, "quill: severe (29): file not found, unit 10, file /nowhere/x.txt"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.mode); });

// The traceback of a fault starts at the faulting instruction: the rows go
// from the fault program's routines out to the system's start-up code.
TEST(Win32Faults, TracebackOfAFaultLeavesTheImageAtTheOutermostFrames) {
    win32_test::ChildResult result = win32_test::run_child("fault_program.exe access");
    std::size_t at = result.err.find(traceback_header);
    ASSERT_NE(at, std::string::npos) << result.err;
    std::string rows = result.err.substr(at + traceback_header.size());
    ASSERT_GE(std::count(rows.begin(), rows.end(), '\n'), 3) << rows;
    std::size_t last_start = rows.rfind('\n', rows.size() - 2) + 1;
    EXPECT_NE(rows.substr(last_start, 17), "fault_program.exe") << rows;
}

// The event goes to every process on this console (wine delivers no event
// to a process group of its own); this test lets it pass while the fault
// program, which waits on its standard input, reports it and ends.
BOOL WINAPI let_pass(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

struct EventCase {
    DWORD event;
    DWORD status;
    const char* line;
};

class Win32Events : public ::testing::TestWithParam<EventCase> {};

TEST_P(Win32Events, EndWithTheEventsStatusAndReport) {
    const EventCase& c = GetParam();
    if (!win32_test::has_console()) GTEST_SKIP() << "no console: run with a terminal on standard input";
    ASSERT_TRUE(::SetConsoleCtrlHandler(let_pass, TRUE));
    bool delivered = false;
    win32_test::ChildResult result = win32_test::run_child(
        "fault_program.exe wait", 0, [&](const PROCESS_INFORMATION&) {
            delivered = ::GenerateConsoleCtrlEvent(c.event, 0);
            return delivered;
        });
    ::SetConsoleCtrlHandler(let_pass, FALSE);
    // wine 8 refuses to generate control-BREAK (ERROR_INVALID_HANDLE).
    if (!delivered && c.event == CTRL_BREAK_EVENT) GTEST_SKIP() << "the system does not generate control-BREAK";
    ASSERT_TRUE(delivered);
    EXPECT_EQ(result.status, c.status) << result.err;
    expect_report(result.err, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    ControlEvents, Win32Events,
    ::testing::Values(EventCase{CTRL_C_EVENT, 0, "quill: error (200): program aborting due to control-C event"},
                      EventCase{CTRL_BREAK_EVENT, 1, "quill: error (200): program aborting due to control-BREAK event"}),
    [](const ::testing::TestParamInfo<EventCase>& info) {
        return std::string(info.param.event == CTRL_C_EVENT ? "control_c" : "control_break");
    });

}  // namespace
