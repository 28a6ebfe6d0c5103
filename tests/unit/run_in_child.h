// Runs a piece of a test in a forked child, with its standard error caught,
// for what ends the process or changes process-wide state for good.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace test_support {

struct ChildOutcome {
    std::string err;      // what the child wrote to standard error
    int status = -1;      // its exit status, -1 when a signal ended it
    int term_signal = 0;  // that signal
};

// `body` runs in the child; returning from it exits with `returned_status`.
template <typename Body>
ChildOutcome run_in_child(Body body, int returned_status = 77) {
    int err_pipe[2];
    if (pipe(err_pipe) != 0) std::abort();
    pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        dup2(err_pipe[1], STDERR_FILENO);
        close(err_pipe[0]);
        close(err_pipe[1]);
        body();
        _exit(returned_status);
    }
    close(err_pipe[1]);
    ChildOutcome outcome;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(err_pipe[0], buffer, sizeof buffer);
        if (got > 0) {
            outcome.err.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    close(err_pipe[0]);
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) outcome.term_signal = WTERMSIG(wait_status);
    return outcome;
}

}  // namespace test_support
