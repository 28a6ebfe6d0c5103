// The typical design under an address-space limit stepped upwards, from
// below the smallest limit at which the system's loader can start the
// program, through the start of the layer, the dialogue, the opens, the
// three phases, and the response phase's second thread. Each step ends with
// 0, or with 41 or 98 and its diagnostic: never an abort, a fault or a
// silent end. Below the loader's need the loader itself fails, with 127 and
// its own message, or the system kills it before it runs (a stack or a
// mapping it cannot set up), without a word. The same with a command line of 1.9 MB, which the
// program ignores and must not copy.
//
// Steps of 4 KiB from 128 KiB below the limit at which the first question
// comes to 512 KiB above it (where the start of the layer, the opens and the
// record buffers take their memory), then of 256 KiB over the next 9.5 MiB
// (where the second thread's stack comes within reach). RRC_LONG_CHECKS=1
// takes 4 KiB steps all the way.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

struct Step {
    int status = -1;  // -1: ended by a signal
    int term_signal = 0;
    std::string out;
    std::string err;
};

Step run_limited(const std::string& dir, const std::string& input, rlim_t kib,
                 const std::vector<std::string>& arguments) {
    e2e::RunOptions options;
    options.arguments = arguments;
    options.address_space_limit = kib * 1024;
    const e2e::RunResult run = e2e::run_program(dir, input, options);
    Step step;
    step.status = run.term_signal == 0 ? run.status : -1;
    step.term_signal = run.term_signal;
    step.out = run.out;
    step.err = run.err;
    return step;
}

// Empty when the step ended as it may; else what is wrong.
std::string step_problem(const Step& step) {
    if (step.term_signal != 0) {
        // The system could not set the program up (its stack, the loader's
        // mappings) and killed it before it ran: not a word from it.
        const bool never_ran = (step.term_signal == SIGSEGV || step.term_signal == SIGKILL) && step.out.empty() &&
                               step.err.empty();
        return never_ran ? "" : "ended by signal " + std::to_string(step.term_signal);
    }
    const std::string first = step.err.substr(0, step.err.find('\n') + 1);
    switch (step.status) {
        case 0:
            return step.err.empty() ? "" : "status 0 with a diagnostic";
        case 41:
            if (first == "quill: severe (41): insufficient virtual memory\r\n") return "";
            if (first == "quill: no memory for the report of message 41\r\n") return "";
            return "status 41 without its diagnostic";
        case 98:
            if (first.rfind("quill: severe (98): cannot allocate memory for the file buffer - out of memory, unit ", 0) == 0)
                return "";
            if (first == "quill: no memory for the report of message 98\r\n") return "";
            return "status 98 without its diagnostic";
        case 127:
            // The loader's failure: the program never ran.
            return step.err.find("quill") == std::string::npos ? "" : "status 127 from the program";
        default:
            return "status " + std::to_string(step.status);
    }
}

void step_through(const std::vector<std::string>& arguments) {
#ifdef RRC_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any step gives";
#endif
    e2e::TempDir dir;
    const std::string input = e2e::answers("list.txt", "poly.txt", "resp.txt", "2400", "4", "8", "0.25");
    const bool long_check = std::getenv("RRC_LONG_CHECKS") != nullptr;

    // The smallest limit, in 64 KiB steps, at which the program asks its
    // first question.
    rlim_t reached = 0;
    for (rlim_t kib = 2048; kib <= 65536 && reached == 0; kib += 64) {
        if (run_limited(dir.path(), input, kib, arguments).out.find(" ENTER ") != std::string::npos) reached = kib;
    }
    ASSERT_NE(reached, 0u) << "the program never started";

    std::map<int, int> statuses;
    std::vector<rlim_t> limits;
    for (rlim_t kib = reached - 128; kib < reached + 512; kib += 4) limits.push_back(kib);
    for (rlim_t kib = reached + 512; kib < reached + 10 * 1024; kib += long_check ? 4 : 256) limits.push_back(kib);
    Step last;
    for (rlim_t kib : limits) {
        last = run_limited(dir.path(), input, kib, arguments);
        ASSERT_EQ(step_problem(last), "") << "at " << kib << " KiB:\n" << last.err;
        ++statuses[last.status];
    }
    EXPECT_EQ(last.status, 0) << "the largest limit is enough for a whole run";
    std::string tally;
    for (const auto& [status, count] : statuses) tally += " " + std::to_string(count) + " x " + std::to_string(status);
    std::printf("memory steps from %lu KiB (the first question at %lu KiB): %zu steps, statuses:%s\n",
                static_cast<unsigned long>(limits.front()), static_cast<unsigned long>(reached), limits.size(),
                tally.c_str());
    EXPECT_GT(statuses[0], 0);
}

TEST(MemoryLimit, EveryStepEndsWithZeroOrAnOutOfMemoryDiagnostic) { step_through({}); }

// 19 arguments of 100 KiB: the system takes at most 128 KiB in one.
TEST(MemoryLimit, ALongCommandLineIsNotCopied) {
    step_through(std::vector<std::string>(19, std::string(100 * 1024, 'x')));
}

}  // namespace
