// Runs the rrc binary of this build with arguments in a directory, through
// the one runner of the end-to-end tests.
#pragma once

#include <signal.h>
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
    Running program(dir, "", run);
    if (options.interrupt_after_bytes != 0 && program.await_output_size(options.interrupt_after_bytes))
        program.send(SIGINT);
    return program.finish();
}

}  // namespace e2e
