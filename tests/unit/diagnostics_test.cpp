// Diagnostics on standard error and the end of the process, each run in a
// child process of its own.
#include "textio/diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>

#include "run_in_child.h"
#include "textio/traceback.h"
#include "textio/units.h"

namespace {

using test_support::ChildOutcome;
using test_support::run_in_child;

const std::string header = textio::traceback_header;
// Names and addresses in the table vary, so rows are matched by layout: 17 characters, an address
// of 16 hexadecimal digits, then Unknown three times.
const std::regex rows_layout("([^\n]{17}  [0-9A-F]{16}  Unknown {15}Unknown  Unknown\n)+");

// The line, then the traceback table with at least one row.
void expect_line_and_traceback(const std::string& err, const std::string& line) {
    // Each assertion guards the next step: once the line is known to be a prefix, cutting it off
    // cannot run past the end of the text. The match must cover the whole remainder, so output
    // after the table fails too.
    ASSERT_EQ(err.substr(0, line.size()), line) << err;
    ASSERT_EQ(err.substr(line.size(), header.size()), header) << err;
    EXPECT_TRUE(std::regex_match(err.substr(line.size() + header.size()), rows_layout)) << err;
}

// The number of a severe diagnostic doubles as the exit status of the process, and the call does
// not return.
TEST(ReportDiagnostic, SevereWritesLineAndTracebackAndEndsWithItsNumber) {
    ChildOutcome outcome = run_in_child([] { textio::report_diagnostic(29, 10, "/data/list.txt"); });
    EXPECT_EQ(outcome.status, 29);
    expect_line_and_traceback(outcome.err, "quill: severe (29): file not found, unit 10, file /data/list.txt\r\n");
}

TEST(ReportDiagnostic, ErrorClassReportsAndReturns) {
    ChildOutcome outcome = run_in_child([] { textio::report_diagnostic(200, "control-C"); });
    // The child ends with 77 when its body returns, which tells a call that came back from one
    // that ended the process.
    EXPECT_EQ(outcome.status, 77);  // came back to the caller
    expect_line_and_traceback(outcome.err, "quill: error (200): program aborting due to control-C event\r\n");
}

// After finish_layer a severe diagnostic still writes its line and still sets the exit status, but
// the traceback is left out.
TEST(ReportDiagnostic, WhileTheLayerEndsComesWithoutTracebackAndEndsAtOnce) {
    ChildOutcome outcome = run_in_child([] {
        textio::finish_layer();
        textio::report_diagnostic(28, 8, "/data/poly.txt");
    });
    EXPECT_EQ(outcome.status, 28);
    EXPECT_EQ(outcome.err, "quill: severe (28): CLOSE error, unit 8, file /data/poly.txt\r\n");
}

TEST(UnitError, SystemErrorLineComesFirstAndIsForgotten) {
    struct Case {
        int code;
        bool named;
        std::string err;
    };
    // The three rows are a system error with a known text, one without, which gets a substitute
    // line with its number, and 0, which means no system error and adds no line. A unit without a
    // name is shown as "Unknown", quotes included.
    const Case cases[] = {
        {ENOSPC, true,
         "quill: No space left on device\r\n"
         "quill: severe (38): error during write, unit -1, file CONOUT$\r\n"},
        {123456, false,
         "quill: FormatMessage failed for sysmem message number 123456\r\n"
         "quill: severe (38): error during write, unit -1, file \"Unknown\"\r\n"},
        {0, true, "quill: severe (38): error during write, unit -1, file CONOUT$\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ChildOutcome outcome = run_in_child([&] {
            textio::Unit* unit = nullptr;
            // A failed setup ends the child with 1, which the parent sees as a wrong status, since
            // 38 is expected.
            if (textio::acquire_unit(textio::console_output_unit, &unit) != 0 || unit == nullptr) _exit(1);
            unit->system_error = c.code;
            if (!c.named) unit->has_name = false;
            textio::unit_error(*unit, 38);
        });
        EXPECT_EQ(outcome.status, 38);
        ASSERT_EQ(outcome.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(outcome.err.substr(c.err.size(), header.size()), header);
    }
}

TEST(UnitError, AFailedOpenGivesItsUnitBackAndReportsTheSystemText) {
    char pattern[] = "/tmp/diagnostics-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    // A link that points to itself makes opening it fail with ELOOP, whoever runs the test.
    ASSERT_EQ(symlink("loop", (dir + "/loop").c_str()), 0);
    ChildOutcome outcome = run_in_child([&] {
        if (chdir(dir.c_str()) != 0) _exit(1);
        // The name comes as a blank-padded field of 70 characters. The report must show it without
        // the padding and with the directory in front, which is why the child changes into that
        // directory first; the parent's own directory stays as it was.
        std::string field = "loop" + std::string(66, ' ');
        textio::open_unit(11, field.data(), field.size(), textio::OpenStatus::unknown);
    });
    // The cleanup comes before the assertions, because a failing ASSERT leaves the test at once
    // and would leave the directory behind.
    unlink((dir + "/loop").c_str());
    rmdir(dir.c_str());
    EXPECT_EQ(outcome.status, 30);
    std::string system_line = "quill: Too many levels of symbolic links\r\n";
    ASSERT_EQ(outcome.err.substr(0, system_line.size()), system_line) << outcome.err;
    expect_line_and_traceback(outcome.err.substr(system_line.size()),
                              "quill: severe (30): open failure, unit 11, file " + dir + "/loop\r\n");
}

// For an event that it handles, the exit status is the event's kind, here 1, and not the 200 of
// the reported line.
TEST(ConsoleEventHandler, ReportsClosesAndEndsWithTheEventKind) {
    ChildOutcome outcome = run_in_child([] { textio::on_console_event(1); });
    EXPECT_EQ(outcome.status, 1);
    expect_line_and_traceback(outcome.err, "quill: error (200): program aborting due to control-BREAK event\r\n");

    ChildOutcome other = run_in_child([] { textio::on_console_event(5); });
    EXPECT_EQ(other.status, 77);  // not one of ours: passed on
    EXPECT_EQ(other.err, "");

    // Once the end has begun, the event leaves it alone: the run ends with
    // the status and the report of that end, not silently with its own.
    ChildOutcome late = run_in_child([] {
        textio::finish_layer();
        textio::on_console_event(2);
    });
    EXPECT_EQ(late.status, 77);
    EXPECT_EQ(late.err, "");
    ChildOutcome during_severe_end = run_in_child([] {
        textio::finish_layer();
        textio::on_console_event(1);
        // The event in between must neither print nor end the process; otherwise the status would
        // be 1 and this report would be lost.
        textio::report_diagnostic(28, 8, "/data/poly.txt");
    });
    EXPECT_EQ(during_severe_end.status, 28);
    EXPECT_EQ(during_severe_end.err, "quill: severe (28): CLOSE error, unit 8, file /data/poly.txt\r\n");
}

}  // namespace
