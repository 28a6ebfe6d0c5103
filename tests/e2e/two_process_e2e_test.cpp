// Two runs of the program on the same three file names at the same time: the
// first to open them keeps them for writing; the second gets them read-only
// and ends with error 47 at its first write, leaving the files to the first.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

// The program in `dir`, its standard input written by the test.
e2e::RunOptions talked_to() {
    e2e::RunOptions options;
    options.input_from = e2e::InputFrom::by_test;
    return options;
}

const std::string names = "list.txt\npoly.txt\nresp.txt\n";
const std::string numbers = "2400\n4\n8\n0.25\n";

TEST(TwoProcesses, TheSecondOnTheSameNamesIsRefusedAtItsFirstWrite) {
    e2e::TempDir normal;
    const e2e::RunResult reference = e2e::run_program(normal.path(), names + numbers);
    ASSERT_EQ(reference.status, 0);

    e2e::TempDir dir;
    e2e::Running a(dir.path(), "", talked_to());
    e2e::Running b(dir.path(), "", talked_to());
    a.give(names);
    // At the FS prompt A has opened, and holds, all three files.
    ASSERT_TRUE(a.await_output(e2e::prompt_fs)) << a.out();
    b.give(names + numbers);
    b.close_input();
    const e2e::RunResult b_run = b.finish();
    // B has ended and A has not written yet: the files are as A's OPENs
    // created them.
    for (const char* name : {"list.txt", "poly.txt", "resp.txt"}) EXPECT_EQ(e2e::read_file(dir.file(name)), "") << name;
    a.give(numbers);
    a.close_input();
    const e2e::RunResult a_run = a.finish();

    EXPECT_EQ(a_run.term_signal, 0);
    EXPECT_EQ(a_run.status, 0);
    EXPECT_EQ(a_run.err, "");
    EXPECT_EQ(a_run.out, e2e::all_prompts());
    for (const char* name : {"list.txt", "poly.txt", "resp.txt"}) {
        SCOPED_TRACE(name);
        const std::string content = e2e::read_file(dir.file(name));
        EXPECT_FALSE(content.empty());
        EXPECT_EQ(content, e2e::read_file(normal.file(name)));
    }

    EXPECT_EQ(b_run.term_signal, 0);
    EXPECT_EQ(b_run.status, 47);
    EXPECT_EQ(b_run.out, e2e::all_prompts());
    const std::string line = "quill: severe (47): write to READONLY file, unit 10, file " +
                            e2e::program_path(dir.file("list.txt")) + "\r\n";
    ASSERT_EQ(b_run.err.substr(0, line.size()), line) << b_run.err;
    EXPECT_EQ(b_run.err.substr(line.size(), e2e::traceback_header.size()), e2e::traceback_header) << b_run.err;
}

}  // namespace
