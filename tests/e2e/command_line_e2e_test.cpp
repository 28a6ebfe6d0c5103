// --help and --version as the only argument, and every other command line
// ignored: the real binary with arguments.
#include <regex>

#include <gtest/gtest.h>

#include "app/version.h"
#include "run_program.h"

namespace {

// Runs the program in `dir` with `arguments`. Standard input is a pipe that
// carries `input` and then stays open, so a program that reads more than it
// was given waits, and is killed after ten seconds. `stdout_path`, when
// given, replaces the standard output pipe (for /dev/full).
e2e::RunResult run_with_arguments(const std::string& dir, const std::vector<std::string>& arguments,
                                  const std::string& input, const std::string& stdout_path = "") {
    e2e::RunOptions options;
    options.arguments = arguments;
    options.input_from = e2e::InputFrom::pipe_kept_open;
    if (!stdout_path.empty()) {
        options.out = e2e::OutputTo::file;
        options.out_file = stdout_path;
    }
    options.time_limit = std::chrono::seconds(10);
    return e2e::run_program(dir, input, options);
}

bool directory_is_empty(const std::string& dir) {
    return std::filesystem::is_empty(dir);
}

TEST(CommandLine, VersionPrintsTheProjectVersionWithoutReadingInput) {
    e2e::TempDir dir;
    e2e::RunResult outcome = run_with_arguments(dir.path(), {"--version"}, "");
    ASSERT_FALSE(outcome.timed_out) << "--version waited for standard input";
    EXPECT_EQ(outcome.out, std::string("rrcdesign ") + RRCDESIGN_VERSION + "\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(std::regex_match(std::string(RRCDESIGN_VERSION), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
}

TEST(CommandLine, HelpNamesEveryQuestionAndTheManualWithoutReadingInput) {
    e2e::TempDir dir;
    // Answers on standard input that a dialogue would take: nothing of them is used.
    e2e::RunResult outcome =
        run_with_arguments(dir.path(), {"--help"}, e2e::answers("l.txt", "p.txt", "r.txt", "2400", "4", "8", "0.25"));
    ASSERT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.rfind("Usage: rrcdesign\n", 0), 0u) << outcome.out;
    // The prompts as the dialogue writes them, without their outer blanks.
    for (const std::string& prompt : {e2e::prompt_list, e2e::prompt_subfilters, e2e::prompt_response, e2e::prompt_fs,
                                      e2e::prompt_m, e2e::prompt_l, e2e::prompt_alpha}) {
        EXPECT_NE(outcome.out.find(prompt.substr(1, prompt.size() - 2)), std::string::npos) << prompt;
    }
    EXPECT_NE(outcome.out.find("man rrcdesign"), std::string::npos);
    EXPECT_EQ(outcome.out.find('\r'), std::string::npos);
    std::size_t start = 0;
    while (start < outcome.out.size()) {
        std::size_t end = outcome.out.find('\n', start);
        EXPECT_LE(end - start, 80u) << outcome.out.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_TRUE(directory_is_empty(dir.path()));
}

TEST(CommandLine, AnAnswerThatStandardOutputCannotTakeEndsWithStatus38) {
    e2e::TempDir dir;
    // The system's own text for a full device (wine's wording for Windows).
    const std::string full = e2e::windows_program() ? "Disk full." : "No space left on device";
    for (const char* argument : {"--help", "--version"}) {
        e2e::RunResult outcome = run_with_arguments(dir.path(), {argument}, "", "/dev/full");
        EXPECT_EQ(outcome.status, 38) << argument;
        EXPECT_EQ(outcome.err, "rrcdesign: error during write to standard output: " + full + "\n") << argument;
    }
}

// Any command line other than exactly one "--help" or "--version" is ignored:
// the dialogue runs and designs as without arguments.
TEST(CommandLine, OtherCommandLinesAreIgnored) {
    const std::vector<std::vector<std::string>> command_lines = {
        {"-h"}, {"--HELP"}, {"--version=1"}, {"--help", "--version"}, {"list.txt"}, {""}};
    for (const auto& arguments : command_lines) {
        e2e::TempDir dir;
        e2e::RunResult outcome = run_with_arguments(dir.path(), arguments,
                                             e2e::answers("list.txt", "poly.txt", "resp.txt", "2400", "4", "2", "0.5"));
        const std::string shown = arguments.empty() ? "" : arguments.front() + " (" + std::to_string(arguments.size()) + ")";
        ASSERT_FALSE(outcome.timed_out) << shown;
        EXPECT_EQ(outcome.out, e2e::all_prompts()) << shown;
        EXPECT_EQ(outcome.status, 0) << shown;
        EXPECT_EQ(e2e::lines_of(e2e::read_file(dir.file("list.txt"))).size(), 17u) << shown;
    }
}

}  // namespace
