// Runs the real rrc binary with arguments in a directory and captures its
// standard output, standard error and status.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace e2e {

struct RrcOptions {
    // A file-size limit (RLIMIT_FSIZE) for the run, in bytes; 0 for none.
    rlim_t file_size_limit = 0;
    // Sends SIGINT once standard output has this many bytes; 0 for never.
    std::size_t interrupt_after_bytes = 0;
};

inline RunResult run_rrc(const std::string& dir, const std::vector<std::string>& arguments,
                         const RrcOptions& options = {}) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        if (null < 0 || dup2(null, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(127);
        for (int fd : {null, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (options.file_size_limit != 0) {
            struct rlimit limit{options.file_size_limit, options.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<std::string> words = arguments;
        words.insert(words.begin(), RRC_BINARY);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult result;
    std::thread err_reader([&] { result.err = read_all(err_pipe[0]); });
    char buffer[4096];
    bool sent = false;
    for (;;) {
        const ssize_t got = ::read(out_pipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.out.append(buffer, static_cast<std::size_t>(got));
        if (!sent && options.interrupt_after_bytes != 0 && result.out.size() >= options.interrupt_after_bytes) {
            kill(child, SIGINT);
            sent = true;
        }
    }
    err_reader.join();
    close(out_pipe[0]);
    close(err_pipe[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) result.term_signal = WTERMSIG(wait_status);
    return result;
}

}  // namespace e2e
