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

// The program in `dir` with pipes for its three standard streams; the
// streams' other ends stay with the test.
class Running {
public:
    explicit Running(const std::string& dir) {
        int in[2];
        int out[2];
        int err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
            if (chdir(dir.c_str()) != 0) _exit(127);
            e2e::exec_program();
        }
        if (pid_ < 0) std::abort();
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input_ = in[1];
        output_ = out[0];
        errors_ = err[0];
        err_reader_ = std::thread([this] { err_ = e2e::read_all(errors_); });
    }
    ~Running() {
        if (input_ >= 0) close(input_);
        if (pid_ > 0 && status_ < 0 && term_signal_ == 0) {
            kill(pid_, SIGKILL);
            finish();
        }
        if (err_reader_.joinable()) err_reader_.join();
        close(output_);
        close(errors_);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    void give(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t put = ::write(input_, text.data() + done, text.size() - done);
            if (put < 0 && errno == EINTR) continue;
            ASSERT_GT(put, 0);
            done += static_cast<std::size_t>(put);
        }
    }
    // Reads standard output until it holds `text`; false at its end.
    bool await_output(const std::string& text) {
        char buffer[4096];
        while (out_.find(text) == std::string::npos) {
            ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            out_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    // Ends the input, waits for the end and collects the rest of the output.
    void finish() {
        if (input_ >= 0) close(input_);
        input_ = -1;
        out_ += e2e::read_all(output_);
        if (err_reader_.joinable()) err_reader_.join();
        int wait_status = 0;
        while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(wait_status)) status_ = WEXITSTATUS(wait_status);
        if (WIFSIGNALED(wait_status)) term_signal_ = WTERMSIG(wait_status);
    }

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    int status() const { return status_; }
    int term_signal() const { return term_signal_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::thread err_reader_;
    std::string out_;
    std::string err_;
    int status_ = -1;
    int term_signal_ = 0;
};

const std::string names = "list.txt\npoly.txt\nresp.txt\n";
const std::string numbers = "2400\n4\n8\n0.25\n";

TEST(TwoProcesses, TheSecondOnTheSameNamesIsRefusedAtItsFirstWrite) {
    e2e::TempDir normal;
    const e2e::RunResult reference = e2e::run_program(normal.path(), names + numbers);
    ASSERT_EQ(reference.status, 0);

    e2e::TempDir dir;
    Running a(dir.path());
    Running b(dir.path());
    a.give(names);
    // At the FS prompt A has opened, and holds, all three files.
    ASSERT_TRUE(a.await_output(e2e::prompt_fs)) << a.out();
    b.give(names + numbers);
    b.finish();
    // B has ended and A has not written yet: the files are as A's OPENs
    // created them.
    for (const char* name : {"list.txt", "poly.txt", "resp.txt"}) EXPECT_EQ(e2e::read_file(dir.file(name)), "") << name;
    a.give(numbers);
    a.finish();

    EXPECT_EQ(a.term_signal(), 0);
    EXPECT_EQ(a.status(), 0);
    EXPECT_EQ(a.err(), "");
    EXPECT_EQ(a.out(), e2e::all_prompts());
    for (const char* name : {"list.txt", "poly.txt", "resp.txt"}) {
        SCOPED_TRACE(name);
        const std::string content = e2e::read_file(dir.file(name));
        EXPECT_FALSE(content.empty());
        EXPECT_EQ(content, e2e::read_file(normal.file(name)));
    }

    EXPECT_EQ(b.term_signal(), 0);
    EXPECT_EQ(b.status(), 47);
    EXPECT_EQ(b.out(), e2e::all_prompts());
    const std::string line = "quill: severe (47): write to READONLY file, unit 10, file " +
                            e2e::program_path(dir.file("list.txt")) + "\r\n";
    ASSERT_EQ(b.err().substr(0, line.size()), line) << b.err();
    EXPECT_EQ(b.err().substr(line.size(), e2e::traceback_header.size()), e2e::traceback_header) << b.err();
}

}  // namespace
