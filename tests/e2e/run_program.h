// The one way the end-to-end tests start a program: the program under test
// (this build's rrcdesign, or the command in RRC_PROGRAM_COMMAND, such as
// "wine build-windows/rrc/rrcdesign.exe"), or another program of this build
// named in RunOptions::binary, in a temporary directory, with its standard
// streams, limits and signals as the options say; and what it did.
//
// A test that talks to the program while it runs holds a Running; one that
// only wants the outcome calls run_program.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

// The command that starts the program under test: the words of the
// environment variable RRC_PROGRAM_COMMAND, or the binary of this build.
inline std::vector<std::string> program_command() {
    std::vector<std::string> words;
    const char* command = std::getenv("RRC_PROGRAM_COMMAND");
    std::string text = command != nullptr ? command : "";
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        std::size_t end = text.find_first_of(" \t", at);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    if (words.empty()) words.push_back(RRCDESIGN_BINARY);
    return words;
}

// Whether the program under test is the Windows build (run through wine):
// its absolute names, its system's error texts and its file-name rules are
// Windows ones.
inline bool windows_program() {
    const std::string last = program_command().back();
    return last.size() > 4 && last.compare(last.size() - 4, 4, ".exe") == 0;
}

// The program's absolute name for a path of this system: wine shows the
// root of the Unix file system as drive Z: with backslashes.
inline std::string program_path(const std::string& path) {
    if (!windows_program()) return path;
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

// ---- files --------------------------------------------------------------------

// A fresh temporary directory, removed when the object goes.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/rrcdesign-e2e-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        path_ = made;
        chmod(path_.c_str(), 0777);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline bool file_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline std::string read_all(int fd) {
    std::string result;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.append(buffer, static_cast<std::size_t>(got));
    }
    return result;
}

inline std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// ---- starting a program -------------------------------------------------------

enum class InputFrom {
    file,              // the input in a file
    pipe,              // a pipe that carries the input and then ends
    pipe_kept_open,    // a pipe that carries the input and stays open until the program ends
    nonblocking_pipe,  // a non-blocking pipe fed a line at a time, with pauses
    by_test,           // a pipe the test writes (Running::give, or RunOptions::feed) and
                       // that stays open until the program ends
    closed,
};

inline void PrintTo(InputFrom from, std::ostream* os) {
    static const char* const names[] = {"file", "pipe", "pipe_kept_open", "nonblocking_pipe", "by_test", "closed"};
    *os << names[static_cast<int>(from)];
}

enum class OutputTo {
    pipe,              // read by the test
    nonblocking_pipe,  // a non-blocking pipe of one page, read by the test after a pause
    file,              // the file named beside it, created or emptied
    appended_file,     // the file named beside it, opened for appending (a shell's ">>")
    null,              // the null device
    closed,
};

struct RunOptions {
    InputFrom input_from = InputFrom::file;
    OutputTo out = OutputTo::pipe;
    OutputTo err = OutputTo::pipe;
    std::string out_file;  // with OutputTo::file
    std::string err_file;
    // With by_test: called on a thread of its own with the pipe's writing
    // end, which it closes; without it the test writes through Running.
    std::function<void(int)> feed;
    // Another program of this build instead of the program under test (the
    // fault program, the fault-injection or hooked-heap build of rrcdesign).
    std::string binary;
    std::vector<std::string> arguments;
    // "NAME=value" entries added to the environment. The test's own RRC_FAULT
    // settings never reach the program.
    std::vector<std::string> environment;
    bool as_unprivileged_user = false;  // run as "nobody" when started as root
    rlim_t file_size_limit = RLIM_INFINITY;
    rlim_t stack_limit = 0;  // 0: unchanged
    rlim_t address_space_limit = 0;  // RLIMIT_AS in bytes; 0: unchanged
    // A 16 KiB tmpfs mounted at this directory under the run's directory for
    // the run, in a mount namespace of its own; each file of it named in
    // `tmpfs_files` is copied to "<dir>/<name>.copy" when the program ends.
    std::string small_tmpfs;
    std::vector<std::string> tmpfs_files;
    // An empty tmpfs hides /dev for the run (in a mount namespace of its
    // own), so that the null device cannot be opened.
    bool without_dev_null = false;
    // Blocked across the start, so that it waits for the program's handler;
    // raised before the start as well with raise_blocked_signal.
    int blocked_signal = 0;
    bool raise_blocked_signal = false;
    // A pseudo-terminal (the path of its program side): standard input and
    // output, and the controlling terminal of a session of the program's own.
    std::string terminal;
    // Killed when it has not ended this long after its start (0: never).
    std::chrono::milliseconds time_limit{0};
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;      // exit status; -1 when ended by a signal
    int term_signal = 0;  // the signal that ended it
    bool timed_out = false;
    bool no_mount = false;  // the tmpfs could not be mounted (no privilege)
};

// Exit status of the namespace helper when the tmpfs cannot be mounted.
inline constexpr int cannot_mount_status = 213;

namespace detail {

// Copies a file with plain system calls (only such calls are safe in a
// child forked from a threaded process).
inline void copy_file_raw(const char* from, const char* to) {
    int in = ::open(from, O_RDONLY);
    if (in < 0) return;
    int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char buffer[8192];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0) break;
        if (::write(out, buffer, static_cast<std::size_t>(got)) != got) break;
    }
    ::close(in);
    ::close(out);
}

inline void close_if_open(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The words, the environment and the paths of a start, made before the
// fork: the child may only make system calls.
struct Start {
    std::vector<std::string> words;
    std::vector<std::string> entries;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string dir;
    std::string input_path;
    std::string mount_point;
    std::vector<std::string> copies;  // pairs: from, to
    uid_t uid = 0;
    gid_t gid = 0;
    bool change_user = false;
};

}  // namespace detail

// A started program. The destructor kills a program that is still running.
class Running {
public:
    Running(const std::string& dir, const std::string& input, const RunOptions& options = {})
        : options_(options), input_(input) {
        detail::Start start;
        start.dir = dir;
        start.words = options.binary.empty() ? program_command() : std::vector<std::string>{options.binary};
        start.words.insert(start.words.end(), options.arguments.begin(), options.arguments.end());
        for (std::string& word : start.words) start.argv.push_back(word.data());
        start.argv.push_back(nullptr);
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::string(*entry).rfind("RRC_FAULT", 0) != 0) start.entries.emplace_back(*entry);
        start.entries.insert(start.entries.end(), options.environment.begin(), options.environment.end());
        for (std::string& entry : start.entries) start.envp.push_back(entry.data());
        start.envp.push_back(nullptr);
        if (options.as_unprivileged_user && geteuid() == 0) {
            struct passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr) std::abort();
            start.uid = nobody->pw_uid;
            start.gid = nobody->pw_gid;
            start.change_user = true;
        }
        if (options.input_from == InputFrom::file) {
            start.input_path = dir + "/.stdin";
            write_file(start.input_path, input);
        }
        if (!options.small_tmpfs.empty()) {
            start.mount_point = dir + "/" + options.small_tmpfs;
            mkdir(start.mount_point.c_str(), 0777);
            for (const std::string& name : options.tmpfs_files) {
                start.copies.push_back(start.mount_point + "/" + name);
                start.copies.push_back(dir + "/" + name + ".copy");
            }
        }

        // Every descriptor is close-on-exec: a program started meanwhile by
        // another thread inherits none of them.
        const bool piped_input = options.input_from != InputFrom::file && options.input_from != InputFrom::closed &&
                                 options.terminal.empty();
        int in_pipe[2] = {-1, -1};
        int out_pipe[2] = {-1, -1};
        int err_pipe[2] = {-1, -1};
        int exec_pipe[2] = {-1, -1};
        if (piped_input && pipe2(in_pipe, O_CLOEXEC) != 0) std::abort();
        if (is_pipe(options.out) && options.terminal.empty() && pipe2(out_pipe, O_CLOEXEC) != 0) std::abort();
        if (is_pipe(options.err) && pipe2(err_pipe, O_CLOEXEC) != 0) std::abort();
        if (pipe2(exec_pipe, O_CLOEXEC) != 0) std::abort();
        if (options.out == OutputTo::nonblocking_pipe) {
            // A pipe of one page fills at once; the program must wait for it.
            fcntl(out_pipe[0], F_SETPIPE_SZ, 4096);
            fcntl(out_pipe[1], F_SETFL, fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
        }
        if (options.input_from == InputFrom::nonblocking_pipe)
            fcntl(in_pipe[0], F_SETFL, fcntl(in_pipe[0], F_GETFL) | O_NONBLOCK);
        // Input that fits the pipe is in it before the start: no thread, and
        // the program finds it whole.
        const bool written_before = (options.input_from == InputFrom::pipe ||
                                     options.input_from == InputFrom::pipe_kept_open) &&
                                    input.size() <= 65536;
        if (written_before && !input.empty() &&
            ::write(in_pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
            std::abort();
        if (written_before && options.input_from == InputFrom::pipe) detail::close_if_open(in_pipe[1]);

        pid_ = fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) run_child(start, in_pipe, out_pipe, err_pipe, exec_pipe);
        for (int* end : {&in_pipe[0], &out_pipe[1], &err_pipe[1], &exec_pipe[1]}) detail::close_if_open(*end);
        // The close-on-exec pipe ends with the start of the program; a
        // child that cannot start it writes its errno there first.
        int failure = 0;
        while (::read(exec_pipe[0], &failure, sizeof failure) < 0 && errno == EINTR) {
        }
        ::close(exec_pipe[0]);
        started_ = std::chrono::steady_clock::now();
        input_end_ = in_pipe[1];
        out_end_ = out_pipe[0];
        err_end_ = err_pipe[0];
        // A program that ends early leaves the test's writes to a pipe without reader.
        signal(SIGPIPE, SIG_IGN);
        if (input_end_ >= 0 && !written_before) {
            if (options.input_from == InputFrom::by_test && options.feed) {
                const int end = input_end_;
                input_end_ = -1;
                feeder_ = std::thread([end, feed = options.feed] { feed(end); });
            } else if (options.input_from != InputFrom::by_test) {
                feeder_ = std::thread([this] { feed_input(); });
            }
        }
    }

    ~Running() {
        if (!ended_) {
            kill(pid_, SIGKILL);
            finish();
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // When the program was started (the system loader had it).
    std::chrono::steady_clock::time_point started() const { return started_; }
    const std::string& out() const { return result_.out; }

    // Writes to the program's standard input (InputFrom::by_test).
    void give(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t put = ::write(input_end_, text.data() + done, text.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return;
            done += static_cast<std::size_t>(put);
        }
    }

    // Reads standard output until `text` has come `times` times; false when
    // it ends first.
    bool await_output(const std::string& text, std::size_t times = 1) {
        char buffer[4096];
        while (count_of(result_.out, text) < times) {
            ssize_t got = ::read(out_end_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            result_.out.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    // Reads standard output until it holds `bytes` bytes; false when it
    // ends first.
    bool await_output_size(std::size_t bytes) {
        char buffer[4096];
        while (result_.out.size() < bytes) {
            ssize_t got = ::read(out_end_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            result_.out.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    void send(int signal_number) { kill(pid_, signal_number); }
    pid_t pid() const { return pid_; }

    // Whether the program has ended; never waits.
    bool ended() {
        if (ended_) return true;
        int wait_status = 0;
        if (waitpid(pid_, &wait_status, WNOHANG) != pid_) return false;
        take_status(wait_status);
        return true;
    }

    // Ends the program's input.
    void close_input() { detail::close_if_open(input_end_); }

    // Collects the rest of both outputs and waits for the end, killing the
    // program at its time limit; then closes the input, when the test kept it.
    RunResult finish() {
        if (options_.out == OutputTo::nonblocking_pipe) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        collect_outputs();
        if (!ended_) {
            int wait_status = 0;
            while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
            }
            take_status(wait_status);
        }
        if (feeder_.joinable()) feeder_.join();
        detail::close_if_open(input_end_);
        return result_;
    }

private:
    static bool is_pipe(OutputTo to) { return to == OutputTo::pipe || to == OutputTo::nonblocking_pipe; }

    [[noreturn]] void run_child(const detail::Start& start, const int in_pipe[2], const int out_pipe[2],
                                const int err_pipe[2], const int exec_pipe[2]) {
        auto fail = [&](int status) {
            const int code = errno;
            ssize_t ignored = ::write(exec_pipe[1], &code, sizeof code);
            (void)ignored;
            _exit(status);
        };
        if (!start.mount_point.empty() || options_.without_dev_null) {
            const int ends[] = {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1],
                                exec_pipe[1]};
            enter_small_tmpfs(start, ends);
        }
        if (!options_.terminal.empty()) {
            setsid();
            int terminal = ::open(options_.terminal.c_str(), O_RDWR);  // becomes the controlling terminal
            if (terminal < 0) fail(127);
            ioctl(terminal, TIOCSCTTY, 0);
            if (dup2(terminal, 0) < 0 || dup2(terminal, 1) < 0) fail(127);
            if (terminal > 2) ::close(terminal);
        } else {
            int in = -1;
            if (options_.input_from == InputFrom::file) {
                in = ::open(start.input_path.c_str(), O_RDONLY);
            } else if (options_.input_from != InputFrom::closed) {
                in = in_pipe[0];
            }
            if (in >= 0 && dup2(in, 0) < 0) fail(127);
            if (options_.input_from == InputFrom::file) ::close(in);
            if (!put_output(1, options_.out, options_.out_file, out_pipe)) fail(127);
        }
        if (!put_output(2, options_.err, options_.err_file, err_pipe)) fail(127);
        if (options_.input_from == InputFrom::closed) ::close(0);
        if (options_.out == OutputTo::closed) ::close(1);
        if (options_.err == OutputTo::closed) ::close(2);
        if (chdir(start.dir.c_str()) != 0) fail(127);
        if (start.change_user && (setgid(start.gid) != 0 || setuid(start.uid) != 0)) fail(126);
        if (options_.file_size_limit != RLIM_INFINITY) {
            struct rlimit limit{options_.file_size_limit, options_.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options_.stack_limit != 0) {
            struct rlimit limit{options_.stack_limit, options_.stack_limit};
            setrlimit(RLIMIT_STACK, &limit);
        }
        if (options_.address_space_limit != 0) {
            struct rlimit limit{options_.address_space_limit, options_.address_space_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options_.blocked_signal != 0) {
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, options_.blocked_signal);
            sigprocmask(SIG_BLOCK, &one, nullptr);
            if (options_.raise_blocked_signal) raise(options_.blocked_signal);
        }
        signal(SIGPIPE, SIG_DFL);  // as a shell leaves it; the test ignores it
        execvpe(start.argv[0], start.argv.data(), start.envp.data());
        fail(127);
        _exit(127);  // not reached: fail ends the child
    }

    // Standard output or error of the child as `to` says; false on failure.
    static bool put_output(int fd, OutputTo to, const std::string& path, const int pipe_ends[2]) {
        int target = -1;
        switch (to) {
            case OutputTo::pipe:
            case OutputTo::nonblocking_pipe: target = pipe_ends[1]; break;
            case OutputTo::file: target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); break;
            case OutputTo::appended_file: target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644); break;
            case OutputTo::null: target = ::open("/dev/null", O_WRONLY); break;
            case OutputTo::closed: return true;
        }
        if (target < 0 || dup2(target, fd) < 0) return false;
        if (to == OutputTo::file || to == OutputTo::appended_file || to == OutputTo::null) ::close(target);
        return true;
    }

    // In the child: a mount namespace with the small tmpfs, or with /dev
    // hidden, or both. The child goes
    // on to start the program in a child of its own and stays behind to
    // copy the tmpfs's files when the program has ended, then ends as it
    // did.
    void enter_small_tmpfs(const detail::Start& start, const int (&ends)[7]) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(cannot_mount_status);
        if (!start.mount_point.empty() && mount("tmpfs", start.mount_point.c_str(), "tmpfs", 0, "size=16k") != 0)
            _exit(cannot_mount_status);
        if (options_.without_dev_null && mount("tmpfs", "/dev", "tmpfs", 0, "size=16k") != 0)
            _exit(cannot_mount_status);
        pid_t program = fork();
        if (program < 0) _exit(127);
        if (program == 0) return;
        // Only the program holds the pipes now: their ends, and the start's
        // end of the wait, come with it.
        for (int fd : ends)
            if (fd >= 0) ::close(fd);
        int wait_status = 0;
        while (waitpid(program, &wait_status, 0) < 0 && errno == EINTR) {
        }
        for (std::size_t i = 0; i + 1 < start.copies.size(); i += 2)
            detail::copy_file_raw(start.copies[i].c_str(), start.copies[i + 1].c_str());
        if (WIFEXITED(wait_status)) _exit(WEXITSTATUS(wait_status));
        // Die of the same signal, without a core file: an exit status of
        // 128 + n would be taken for the program's own statuses 140 to 153.
        struct rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        signal(WTERMSIG(wait_status), SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        raise(WTERMSIG(wait_status));
        _exit(127);
    }

    // The feeder thread: the whole input, or a line at a time with pauses
    // for a non-blocking pipe, so that the program's reads find it empty.
    void feed_input() {
        std::size_t start = 0;
        while (start < input_.size()) {
            std::size_t end = input_.size();
            if (options_.input_from == InputFrom::nonblocking_pipe) {
                end = input_.find('\n', start);
                end = end == std::string::npos ? input_.size() : end + 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ssize_t put = ::write(input_end_, input_.data() + start, end - start);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            start += static_cast<std::size_t>(put);
        }
        if (options_.input_from != InputFrom::pipe_kept_open) detail::close_if_open(input_end_);
    }

    // Reads standard output and error to their ends, together, so that
    // neither pipe fills while the other is read.
    void collect_outputs() {
        pollfd fds[2] = {{out_end_, POLLIN, 0}, {err_end_, POLLIN, 0}};
        std::string* sinks[2] = {&result_.out, &result_.err};
        const auto deadline = started_ + options_.time_limit;
        for (;;) {
            int open_count = 0;
            for (const pollfd& entry : fds) open_count += entry.fd >= 0 ? 1 : 0;
            if (open_count == 0) break;
            int wait_ms = -1;
            if (options_.time_limit.count() > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    result_.timed_out = true;
                    kill(pid_, SIGKILL);
                    break;
                }
                wait_ms = static_cast<int>(left.count());
            }
            if (poll(fds, 2, wait_ms) < 0 && errno != EINTR) std::abort();
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buffer[65536];
                ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    fds[i].fd = -1;
                }
            }
        }
        detail::close_if_open(out_end_);
        detail::close_if_open(err_end_);
        // Without a pipe to watch, the time limit is kept by waiting.
        if (options_.time_limit.count() > 0 && !result_.timed_out) {
            while (!ended()) {
                if (std::chrono::steady_clock::now() > deadline) {
                    result_.timed_out = true;
                    kill(pid_, SIGKILL);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }

    void take_status(int wait_status) {
        ended_ = true;
        if (WIFEXITED(wait_status)) {
            result_.status = WEXITSTATUS(wait_status);
            if ((!options_.small_tmpfs.empty() || options_.without_dev_null) && result_.status == cannot_mount_status)
                result_.no_mount = true;
        } else if (WIFSIGNALED(wait_status)) {
            result_.term_signal = WTERMSIG(wait_status);
        }
    }

    RunOptions options_;
    std::string input_;
    pid_t pid_ = -1;
    std::chrono::steady_clock::time_point started_;
    int input_end_ = -1;
    int out_end_ = -1;
    int err_end_ = -1;
    std::thread feeder_;
    bool ended_ = false;
    RunResult result_;
};

// Runs the program in `dir` with `input` on standard input, to its end.
inline RunResult run_program(const std::string& dir, const std::string& input, const RunOptions& options = {}) {
    Running running(dir, input, options);
    return running.finish();
}

// ---- the dialogue -------------------------------------------------------------

// The seven prompts, as the dialogue writes them.
inline const std::string prompt_list = " ENTER NAME FOR  [t, g(t)] LIST FILE: ";
inline const std::string prompt_subfilters = " ENTER FILENAME FOR g(t) SORTED AS SUBFILTERS: ";
inline const std::string prompt_response = " ENTER FILENAME FOR FREQUENCY RESPONSE: ";
inline const std::string prompt_fs = " ENTER SYMBOL RATE, FS: ";
inline const std::string prompt_m = " ENTER NUMBER OF SAMPLES/BAUD, M: ";
inline const std::string prompt_l = " ENTER TRUNCATION LIMIT, L (+/- L BAUDS): ";
inline const std::string prompt_alpha = " ENTER EXCESS BANDWIDTH FACTOR, ALPHA: ";
inline const std::string refusal_record = "  M*L MUST BE LESS THAN OR EQUAL TO 512.\r\n";
inline const std::string traceback_header =
    "Image              PC                Routine            Line        Source             \n";

inline std::string all_prompts() {
    return prompt_list + prompt_subfilters + prompt_response + prompt_fs + prompt_m + prompt_l + prompt_alpha;
}

// Input for a whole run.
inline std::string answers(const std::string& list, const std::string& poly, const std::string& resp,
                           const std::string& fs, const std::string& m, const std::string& l,
                           const std::string& alpha) {
    return list + "\n" + poly + "\n" + resp + "\n" + fs + "\n" + m + "\n" + l + "\n" + alpha + "\n";
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline std::string first_line(const std::string& text) {
    std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// ---- the largest design, and what a run cut short leaves --------------------

inline const char* const design_files[3] = {"list.txt", "poly.txt", "resp.txt"};

inline std::string largest_design(const std::string& list = design_files[0], const std::string& poly = design_files[1],
                                  const std::string& resp = design_files[2]) {
    return answers(list, poly, resp, "2400", "16", "32", "0.25");
}

// The three files of a whole run of the largest design, made once.
inline const std::string& complete_file(int which) {
    static const std::string* files = [] {
        static TempDir dir;
        RunResult run = run_program(dir.path(), largest_design());
        if (run.status != 0) std::abort();
        static std::string content[3];
        for (int f = 0; f < 3; ++f) content[f] = read_file(dir.file(design_files[f]));
        return content;
    }();
    return files[which];
}

// A file left by a run that ended early holds a prefix of the complete file
// that ends with a whole record; empty when the run never wrote to it.
inline std::string whole_record_prefix_problem(const std::string& content, const std::string& complete) {
    if (content.size() > complete.size()) return "longer than the complete file";
    if (content != complete.substr(0, content.size())) return "not a prefix of the complete file";
    if (!content.empty() && content.compare(content.size() - 2, 2, "\r\n") != 0)
        return "ends inside a record, at byte " + std::to_string(content.size());
    return "";
}

}  // namespace e2e
