// Starts rrcdesign in an environment a test sets up in the child before the
// program runs (closed standard streams, resource limits, a small file
// system of its own, non-blocking pipes), and the complete files of the
// largest design for checking what a cut-short run left.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "run_program.h"

namespace e2e {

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

enum class Stream { redirected, closed, nonblocking_pipe };

struct HostileSetup {
    Stream in = Stream::redirected;  // redirected: a file holding `input`, or a pipe when fed
    Stream out = Stream::redirected;
    Stream err = Stream::redirected;
    rlim_t file_size_limit = RLIM_INFINITY;
    rlim_t stack_limit = 0;     // 0: unchanged
    std::string small_tmpfs;    // a directory where a 16 KiB tmpfs is mounted for the run
    bool input_by_feeder = false;  // the test writes standard input itself (feed_input)
    bool without_dev_null = false;  // an empty tmpfs hides /dev for the run
};

struct HostileRun {
    int status = -1;  // exit status; -1 when ended by a signal
    int term_signal = 0;
    std::string out;
    std::string err;
    bool no_mount = false;  // the tmpfs could not be mounted (no privilege)
};

// Exit status of the helper when the tmpfs cannot be mounted.
inline constexpr int cannot_mount_status = 213;

// Copies a file with plain system calls (the helper runs forked from a
// threaded process, where only such calls are safe).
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

// Runs the program in `dir`. With small_tmpfs, a helper process unshares
// its mount namespace, mounts the tmpfs, runs the program and copies each
// file of the tmpfs named in design_files to "<dir>/<name>.copy" before the
// tmpfs goes away with the namespace. `feed_input`, when given, is called
// with the writing end of a standard-input pipe (and closes it).
inline HostileRun run_hostile(const std::string& dir, const std::string& input, const HostileSetup& setup,
                              const std::function<void(int)>& feed_input = {}) {
    const std::string input_path = dir + "/.stdin";
    write_file(input_path, input);
    int in_pipe[2] = {-1, -1};
    int out_pipe[2];
    int err_pipe[2];
    const bool piped_input = setup.input_by_feeder || setup.in == Stream::nonblocking_pipe;
    if (piped_input && pipe(in_pipe) != 0) std::abort();
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
    if (setup.out == Stream::nonblocking_pipe) {
        // A pipe of one page fills at once; the program must wait for it.
        fcntl(out_pipe[0], F_SETPIPE_SZ, 4096);
        fcntl(out_pipe[1], F_SETFL, fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
    }
    if (setup.in == Stream::nonblocking_pipe)
        fcntl(in_pipe[0], F_SETFL, fcntl(in_pipe[0], F_GETFL) | O_NONBLOCK);

    const std::string mount_point = setup.small_tmpfs.empty() ? "" : dir + "/" + setup.small_tmpfs;
    if (!mount_point.empty()) mkdir(mount_point.c_str(), 0777);

    pid_t helper = fork();
    if (helper == 0) {
        if (!mount_point.empty() || setup.without_dev_null) {
            if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                _exit(cannot_mount_status);
        }
        if (!mount_point.empty() && mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=16k") != 0)
            _exit(cannot_mount_status);
        if (setup.without_dev_null && mount("tmpfs", "/dev", "tmpfs", 0, "size=16k") != 0) _exit(cannot_mount_status);
        pid_t child = fork();
        if (child == 0) {
            if (piped_input) {
                dup2(in_pipe[0], 0);
            } else {
                int fd = open(input_path.c_str(), O_RDONLY);
                dup2(fd, 0);
                close(fd);
            }
            dup2(out_pipe[1], 1);
            dup2(err_pipe[1], 2);
            for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
                if (fd > 2) close(fd);
            if (setup.in == Stream::closed) close(0);
            if (setup.out == Stream::closed) close(1);
            if (setup.err == Stream::closed) close(2);
            if (chdir(dir.c_str()) != 0) _exit(127);
            if (setup.file_size_limit != RLIM_INFINITY) {
                struct rlimit limit{setup.file_size_limit, setup.file_size_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (setup.stack_limit != 0) {
                struct rlimit limit{setup.stack_limit, setup.stack_limit};
                setrlimit(RLIMIT_STACK, &limit);
            }
            execl(RRCDESIGN_BINARY, "rrcdesign", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            if (fd >= 0) close(fd);
        int wait_status = 0;
        while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
        }
        if (!mount_point.empty()) {
            for (const char* name : design_files) {
                char from[4096];
                char to[4096];
                snprintf(from, sizeof from, "%s/%s", mount_point.c_str(), name);
                snprintf(to, sizeof to, "%s/%s.copy", dir.c_str(), name);
                copy_file_raw(from, to);
            }
        }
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
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (piped_input) close(in_pipe[0]);
    std::thread feeder;
    if (piped_input) {
        int write_end = in_pipe[1];
        if (feed_input) {
            feeder = std::thread([write_end, &feed_input] { feed_input(write_end); });
        } else {
            feeder = std::thread([write_end, input] {
                // A line at a time, with pauses: the reads find the pipe empty.
                std::size_t start = 0;
                while (start < input.size()) {
                    std::size_t end = input.find('\n', start);
                    end = end == std::string::npos ? input.size() : end + 1;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    if (::write(write_end, input.data() + start, end - start) < 0) break;
                    start = end;
                }
                close(write_end);
            });
        }
    }
    HostileRun run;
    std::thread err_reader([&] { run.err = read_all(err_pipe[0]); });
    if (setup.out == Stream::nonblocking_pipe) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.out = read_all(out_pipe[0]);
    err_reader.join();
    close(out_pipe[0]);
    close(err_pipe[0]);
    int wait_status = 0;
    waitpid(helper, &wait_status, 0);
    if (feeder.joinable()) feeder.join();
    if (WIFEXITED(wait_status)) {
        run.status = WEXITSTATUS(wait_status);
        if ((!mount_point.empty() || setup.without_dev_null) && run.status == cannot_mount_status) run.no_mount = true;
    } else if (WIFSIGNALED(wait_status)) {
        run.term_signal = WTERMSIG(wait_status);
        run.status = -1;
    }
    return run;
}

inline std::string first_line(const std::string& text) {
    std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace e2e
