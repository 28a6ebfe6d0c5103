// --help and --version as the only argument, and every other command line
// ignored: the real binary with arguments.
#include <poll.h>

#include <regex>

#include <gtest/gtest.h>

#include "app/version.h"
#include "run_program.h"

namespace {

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
    bool timed_out = false;
};

// Runs the program in `dir` with `arguments`. Standard input is a pipe that
// carries `input` and then stays open, so a program that reads more than it
// was given waits, and is killed after ten seconds. `stdout_path`, when
// given, replaces the standard output pipe (for /dev/full).
Outcome run_with_arguments(const std::string& dir, const std::vector<std::string>& arguments,
                           const std::string& input, const std::string& stdout_path = "") {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
    pid_t child = fork();
    if (child == 0) {
        dup2(in_pipe[0], 0);
        if (stdout_path.empty()) {
            dup2(out_pipe[1], 1);
        } else {
            int fd = open(stdout_path.c_str(), O_WRONLY);
            dup2(fd, 1);
            close(fd);
        }
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>("rrcdesign")};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(RRCDESIGN_BINARY, argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && ::write(in_pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        std::abort();
    Outcome outcome;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open_count = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (open_count > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) std::abort();
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (const pollfd& entry : fds)
        if (entry.fd >= 0) close(entry.fd);
    close(in_pipe[1]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
    return outcome;
}

bool directory_is_empty(const std::string& dir) {
    return std::filesystem::is_empty(dir);
}

TEST(CommandLine, VersionPrintsTheProjectVersionWithoutReadingInput) {
    e2e::TempDir dir;
    Outcome outcome = run_with_arguments(dir.path(), {"--version"}, "");
    ASSERT_FALSE(outcome.timed_out) << "--version waited for standard input";
    EXPECT_EQ(outcome.out, std::string("rrcdesign ") + RRCDESIGN_VERSION + "\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(std::regex_match(std::string(RRCDESIGN_VERSION), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
}

TEST(CommandLine, HelpNamesEveryQuestionAndTheManualWithoutReadingInput) {
    e2e::TempDir dir;
    // Answers on standard input that a dialogue would take: nothing of them is used.
    Outcome outcome =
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
    for (const char* argument : {"--help", "--version"}) {
        Outcome outcome = run_with_arguments(dir.path(), {argument}, "", "/dev/full");
        EXPECT_EQ(outcome.status, 38) << argument;
        EXPECT_EQ(outcome.err, "rrcdesign: error during write to standard output: No space left on device\n")
            << argument;
    }
}

// Any command line other than exactly one "--help" or "--version" is ignored:
// the dialogue runs and designs as without arguments.
TEST(CommandLine, OtherCommandLinesAreIgnored) {
    const std::vector<std::vector<std::string>> command_lines = {
        {"-h"}, {"--HELP"}, {"--version=1"}, {"--help", "--version"}, {"list.txt"}, {""}};
    for (const auto& arguments : command_lines) {
        e2e::TempDir dir;
        Outcome outcome = run_with_arguments(dir.path(), arguments,
                                             e2e::answers("list.txt", "poly.txt", "resp.txt", "2400", "4", "2", "0.5"));
        const std::string shown = arguments.empty() ? "" : arguments.front() + " (" + std::to_string(arguments.size()) + ")";
        ASSERT_FALSE(outcome.timed_out) << shown;
        EXPECT_EQ(outcome.out, e2e::all_prompts()) << shown;
        EXPECT_EQ(outcome.status, 0) << shown;
        EXPECT_EQ(e2e::lines_of(e2e::read_file(dir.file("list.txt"))).size(), 17u) << shown;
    }
}

}  // namespace
