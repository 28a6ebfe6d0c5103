// Output files, device names, run-time errors and control events of the
// real binary.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

// A row is three fixed-width columns of 17, 16 and 17 characters, one of 10, then free text, each
// separated by two blanks. The second must be 16 upper-case hex digits. The last column takes
// anything but a newline, so a carriage return before the line end also matches.
const std::regex traceback_row("[^\n]{17}  [0-9A-F]{16}  [^\n]{17}  [^\n]{10}  [^\n]*\n");

// Expects rest to start with the traceback header and to hold at least one well-formed row
// somewhere after it. A fatal assertion here returns only from this helper; the calling test
// carries on.
void expect_traceback(const std::string& rest) {
    ASSERT_EQ(rest.substr(0, e2e::traceback_header.size()), e2e::traceback_header) << rest;
    EXPECT_TRUE(std::regex_search(rest.substr(e2e::traceback_header.size()), traceback_row)) << rest;
}

// The diagnostic line, exactly, then the traceback.
void expect_report(const e2e::RunResult& result, const std::string& line) {
    // This has to be fatal: a matching prefix proves that err is at least as long as line, and
    // without that the substr below could throw std::out_of_range.
    ASSERT_EQ(result.err.substr(0, line.size()), line) << result.err;
    expect_traceback(result.err.substr(line.size()));
}

// Only the three file names vary between callers. The numeric answers stay fixed, so the output of
// two runs can be compared byte for byte.
std::string typical(const std::string& list, const std::string& poly, const std::string& resp) {
    return e2e::answers(list, poly, resp, "2400", "4", "8", "0.25");
}

// GoogleTest builds a new fixture object for each test, so dir_ and the files in it are not shared
// between tests.
class Files : public ::testing::Test {
protected:
    e2e::RunResult run(const std::string& input, e2e::RunOptions options = {}) {
        return e2e::run_program(dir_.path(), input, options);
    }
    std::string file(const std::string& name) { return e2e::read_file(dir_.file(name)); }
    e2e::TempDir dir_;
};

TEST_F(Files, ANormalRunWritesExactlyThisRunsRecordsIntoAnExistingFile) {
    e2e::TempDir fresh;
    e2e::RunResult reference = e2e::run_program(fresh.path(), typical("list.txt", "poly.txt", "resp.txt"));
    ASSERT_EQ(reference.status, 0);
    EXPECT_EQ(reference.err, "");
    std::string expected_list = e2e::read_file(fresh.file("list.txt"));
    // Pins the reference itself, so that the comparisons below cannot pass on two empty files.
    ASSERT_EQ(e2e::lines_of(expected_list).size(), 65u);

    // The old content is 102400 bytes, far more than 65 lines of ordinary length, so a run that
    // overwrote without truncating would leave a tail of z's.
    e2e::write_file(dir_.file("list.txt"), std::string(100 * 1024, 'z'));
    e2e::RunResult result = run(typical("list.txt", "poly.txt", "resp.txt"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(file("list.txt"), expected_list);
    EXPECT_EQ(file("poly.txt"), e2e::read_file(fresh.file("poly.txt")));
    EXPECT_EQ(file("resp.txt"), e2e::read_file(fresh.file("resp.txt")));
}

TEST_F(Files, ARunThatStopsBeforeWritingLeavesFilesAsTheyWere) {
    std::string old(100 * 1024, 'z');
    e2e::write_file(dir_.file("list.txt"), old);
    // The input ends after the three names, so the run stops with status 24 before any record is
    // written. By then the names have been opened: a missing file has been created empty, while an
    // existing one still has its old content, which shows that opening alone does not truncate.
    e2e::RunResult result = run("list.txt\nnew.txt\nresp.txt\n");
    EXPECT_EQ(result.status, 24);
    EXPECT_EQ(file("list.txt"), old);
    EXPECT_TRUE(e2e::file_exists(dir_.file("new.txt")));
    EXPECT_EQ(file("new.txt"), "");
}

TEST_F(Files, BlanksAroundANameAreDroppedAndDiagnosticsShowTheAbsolutePath) {
    // The second unit names the same file: it is connected read-only and its
    // first write fails once the list file is complete.
    e2e::RunResult result = run(typical("out.txt" + std::string(63, ' '), "  out.txt", "resp.txt"));
    EXPECT_EQ(result.status, 47);
    expect_report(result, "quill: severe (47): write to READONLY file, unit 8, file " + e2e::program_path(dir_.file("out.txt")) +
                               "\r\n");
    EXPECT_EQ(e2e::lines_of(file("out.txt")).size(), 65u);
    // The run ended at the subfilter unit's first write, before anything reached the response
    // file.
    EXPECT_EQ(file("resp.txt"), "");
}

// "link/../x.txt", where link leads to another directory, is shown as
// x.txt here, and that is the file opened: the subfilter unit, named
// "x.txt", finds it taken by the list unit and is read-only.
TEST_F(Files, TheFileShownIsTheFileOpened) {
    mkdir(dir_.file("other").c_str(), 0755);
    mkdir(dir_.file("other/sub").c_str(), 0755);
    // The link's target is relative to the directory holding the link. Followed through the file
    // system, link/../x.txt would be other/x.txt; reduced as text it is x.txt in the run's
    // directory. The last expectation of this test rules out the first reading.
    ASSERT_EQ(symlink("other/sub", dir_.file("link").c_str()), 0);
    e2e::RunResult result = run(typical("link/../x.txt", "x.txt", "resp.txt"));
    EXPECT_EQ(result.status, 47);
    expect_report(result, "quill: severe (47): write to READONLY file, unit 8, file " +
                              e2e::program_path(dir_.file("x.txt")) + "\r\n");
    EXPECT_EQ(e2e::lines_of(file("x.txt")).size(), 65u);
    EXPECT_FALSE(e2e::file_exists(dir_.file("other/x.txt")));
}

TEST_F(Files, OpenFailuresMapToTheirErrorNumbers) {
    mkdir(dir_.file("adir").c_str(), 0755);
    struct Case {
        std::string name;
        int error;
        std::string line;
    };
    // The explicit length 5 keeps the NUL inside the last name; without it the string would end at
    // "ab". That case's expected line stops after the path, without a line end, so it fixes only
    // the beginning of the diagnostic.
    const Case cases[] = {
        {"", 29, "quill: severe (29): file not found, unit 10, file \r\n"},
        {"nodir/x.txt", 29, "quill: severe (29): file not found, unit 10, file " + e2e::program_path(dir_.file("nodir/x.txt")) + "\r\n"},
        {"adir", 9, "quill: severe (9): permission to access file denied, unit 10, file " + e2e::program_path(dir_.file("adir")) + "\r\n"},
        {std::string("ab\0cd", 5), 43, "quill: severe (43): file name specification error, unit 10, file " +
                                                  e2e::program_path(dir_.file("ab"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::RunResult result = run(typical(c.name, "p", "r"));
        EXPECT_EQ(result.status, c.error);
        ASSERT_EQ(result.err.substr(0, c.line.size()), c.line) << result.err;
        // The traceback is found by searching for its header, because the expected line need not
        // reach the end of the diagnostic.
        expect_traceback(result.err.substr(result.err.find(e2e::traceback_header)));
        // Only the first prompt appears: a name is opened as soon as it is answered, before the
        // next question.
        EXPECT_EQ(result.out, e2e::prompt_list);
    }
}

// A name with a wildcard character: an ordinary name on POSIX, a name the
// file system refuses on Windows.
TEST_F(Files, ANameWithAWildcardIsAFileHereOrRefusedOnWindows) {
    e2e::RunResult result = run(typical("a*b.txt", "p", "r"));
    if (e2e::windows_program()) {
        EXPECT_EQ(result.status, 43);
        expect_report(result, "quill: severe (43): file name specification error, unit 10, file " +
                                  e2e::program_path(dir_.file("a*b.txt")) + "\r\n");
        EXPECT_FALSE(e2e::file_exists(dir_.file("a*b.txt")));
    } else {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(e2e::lines_of(file("a*b.txt")).size(), 65u);
    }
}

TEST_F(Files, AReadOnlyFileIsOpenedAndItsFirstWriteIsRefused) {
    e2e::write_file(dir_.file("ro.txt"), "old\r\n");
    chmod(dir_.file("ro.txt").c_str(), 0444);
    e2e::RunOptions options;
    // Mode 0444 does not stop root from writing, so the run needs an ordinary user for the refusal
    // to happen.
    options.as_unprivileged_user = true;
    e2e::RunResult result = run(typical("list.txt", "ro.txt", "resp.txt"), options);
    // Checked before the expectations, which would otherwise fail where the user cannot be
    // switched.
    if (result.status == 126) GTEST_SKIP() << "cannot drop privileges here";
    // All prompts were shown, so opening the read-only file succeeded and the error came only with
    // the write.
    EXPECT_EQ(result.out, e2e::all_prompts());
    expect_report(result, "quill: severe (47): write to READONLY file, unit 8, file " +
                               e2e::program_path(dir_.file("ro.txt")) + "\r\n");
    EXPECT_EQ(result.status, 47);
    EXPECT_EQ(file("ro.txt"), "old\r\n");
    EXPECT_EQ(e2e::lines_of(file("list.txt")).size(), 65u);
}

TEST_F(Files, DeviceNamesConnectToTheStandardStreamsAndTheNullDevice) {
    e2e::TempDir fresh;
    // A reference run with ordinary file names supplies the text that the device runs must
    // reproduce.
    ASSERT_EQ(e2e::run_program(fresh.path(), typical("l", "p", "r")).status, 0);
    std::string response = e2e::read_file(fresh.file("r"));
    ASSERT_FALSE(response.empty());
    // The spellings cover lower case and an extension: con.txt must still mean the console and
    // leave no file of that name.
    for (const char* console : {"CON", "con.txt", "CONOUT$"}) {
        e2e::TempDir dir;
        e2e::RunResult result = e2e::run_program(dir.path(), typical("NUL", "err.log", console));
        SCOPED_TRACE(console);
        EXPECT_EQ(result.status, 0);
        // The response records follow the last prompt on the same standard output.
        EXPECT_EQ(result.out, e2e::all_prompts() + response);
        EXPECT_FALSE(e2e::file_exists(dir.file("NUL")));
        EXPECT_FALSE(e2e::file_exists(dir.file(console)));
        EXPECT_EQ(e2e::read_file(dir.file("err.log")), e2e::read_file(fresh.file("p")));
    }
}

TEST_F(Files, AFailedWriteShowsTheSystemErrorLineThenError38) {
    // On each of the three files: the response's records are shaped ahead
    // of their write, the list's and the subfilters' are not, and each
    // failure is the statement's all the same.
    struct Case {
        const char* list;
        const char* poly;
        const char* resp;
        int unit;
    };
    // /dev/full opens normally and fails each write with ENOSPC. Each case puts it in one of the
    // three positions, and the unit expected in the message follows: 10 for the list, 8 for the
    // subfilters, 11 for the response.
    for (const Case& c : {Case{"/dev/full", "p", "r", 10}, Case{"l", "/dev/full", "r", 8},
                          Case{"l", "p", "/dev/full", 11}}) {
        SCOPED_TRACE(c.unit);
        e2e::RunResult result = run(typical(c.list, c.poly, c.resp));
        EXPECT_EQ(result.status, 38);
        // The system's own text for a full disk: ENOSPC here; ERROR_DISK_FULL on
        // Windows, whose text wine words in its own way.
        std::string system_line = "quill: No space left on device\r\n";
        if (e2e::windows_program()) {
            system_line = "quill: There is not enough space on the disk.\r\n";
            // rfind with position 0 can match only at the start, so this is a prefix test.
            if (result.err.rfind("quill: Disk full.\r\n", 0) == 0) system_line = "quill: Disk full.\r\n";
        }
        ASSERT_EQ(result.err.substr(0, system_line.size()), system_line) << result.err;
        std::string rest = result.err.substr(system_line.size());
        std::string line = "quill: severe (38): error during write, unit " + std::to_string(c.unit) + ", file " +
                           e2e::program_path("/dev/full") + "\r\n";
        ASSERT_EQ(rest.substr(0, line.size()), line) << result.err;
        expect_traceback(rest.substr(line.size()));
    }
}

struct EventCase {
    int signal;
    const char* name;
    int status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EventCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class Events : public ::testing::TestWithParam<EventCase> {};

TEST_P(Events, AbortTheRunWithMessage200) {
    e2e::TempDir dir;
    e2e::RunOptions options;
    // With the pipe open the program blocks on the fourth answer. Closed input would end the run
    // by itself, as in the test that stops with status 24.
    options.input_from = e2e::InputFrom::pipe_kept_open;
    e2e::Running program(dir.path(), "l.txt\np.txt\nr.txt\n", options);
    ASSERT_TRUE(program.await_output(" ENTER ", 4));  // waiting at the FS prompt
    // The prompt may show up slightly before the program enters its read; the pause lets it get
    // there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    program.send(GetParam().signal);
    e2e::RunResult result = program.finish();
    // Zero means the process handled the signal and exited by itself rather than being killed by
    // it.
    EXPECT_EQ(result.term_signal, 0);
    // Unlike the severe errors above, the exit status is not the message number 200 but depends on
    // the event: 0, 1 or 2.
    EXPECT_EQ(result.status, GetParam().status);
    expect_report(result, std::string("quill: error (200): program aborting due to ") + GetParam().name + " event\r\n");
    EXPECT_EQ(result.out, e2e::prompt_list + e2e::prompt_subfilters + e2e::prompt_response + e2e::prompt_fs);
    EXPECT_TRUE(e2e::file_exists(dir.file("l.txt")));
    EXPECT_EQ(e2e::read_file(dir.file("r.txt")), "");
}

// Test names may hold only letters, digits and underscores, which rules out "control-C", so the
// status serves as the suffix: SIGQUIT's case ends in /1. Statuses must therefore stay distinct.
INSTANTIATE_TEST_SUITE_P(ControlEvents, Events,
                         ::testing::Values(EventCase{SIGINT, "control-C", 0}, EventCase{SIGQUIT, "control-BREAK", 1},
                                           EventCase{SIGHUP, "window-CLOSE", 2}),
                         [](const ::testing::TestParamInfo<EventCase>& info) { return std::to_string(info.param.status); });

}  // namespace
