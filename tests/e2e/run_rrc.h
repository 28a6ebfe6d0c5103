// Runs the rrc binary of this build with arguments in a directory, through
// the one runner of the end-to-end tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace e2e {

struct RrcOptions {
    // A file-size limit (RLIMIT_FSIZE) for the run, in bytes; 0 for none.
    rlim_t file_size_limit = 0;
    // Sends SIGINT once standard output has this many bytes; 0 for never.
    std::size_t interrupt_after_bytes = 0;
    // Limits on the address space (RLIMIT_AS) and on the stack, which
    // also sizes the threads' stacks, in bytes; 0 for none.
    rlim_t address_space_limit = 0;
    rlim_t stack_limit = 0;
    // Standard input and output on a pseudo-terminal, whose output the
    // test drains and gives back as the run's standard output.
    bool terminal = false;
};

inline RunResult run_rrc(const std::string& dir, const std::vector<std::string>& arguments,
                         const RrcOptions& options = {}) {
    RunOptions run;
    run.binary = RRC_BINARY;
    run.input_from = InputFrom::pipe;  // empty, and no file left in the directory
    run.arguments = arguments;
    if (options.file_size_limit != 0) run.file_size_limit = options.file_size_limit;
    run.address_space_limit = options.address_space_limit;
    run.stack_limit = options.stack_limit;
    if (options.terminal) {
        // Close-on-exec, so that only the program's own opening holds the
        // terminal's program side.
        const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) std::abort();
        run.terminal = ptsname(controller);
        Running program(dir, "", run);
        RunResult result = program.finish();
        // The program has ended: what it wrote waits in the terminal, read
        // until the terminal says no more (EIO once its other side is shut).
        const int flags = fcntl(controller, F_GETFL);
        fcntl(controller, F_SETFL, flags | O_NONBLOCK);
        char buffer[4096];
        for (ssize_t got; (got = read(controller, buffer, sizeof buffer)) > 0;)
            result.out.append(buffer, static_cast<std::size_t>(got));
        close(controller);
        return result;
    }
    Running program(dir, "", run);
    if (options.interrupt_after_bytes != 0 && program.await_output_size(options.interrupt_after_bytes))
        program.send(SIGINT);
    return program.finish();
}

}  // namespace e2e
