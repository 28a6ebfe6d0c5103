// A small program on the text record I/O layer that ends in the way its
// argument names, for the end-to-end tests of fault and event reports:
//   access   writes through a wild pointer
//   illegal  executes an undefined instruction
//   stack    recurses without end
//   divide   divides an integer by zero
//   wait     waits on standard input until it ends (for control events)
//   severe   reports a severe diagnostic
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "textio/diagnostics.h"

namespace {

volatile std::uintptr_t wild_address = 0x10;
volatile int zero = 0;
volatile int keep_going = 1;

__attribute__((noinline)) void write_through_wild_pointer() {
    *reinterpret_cast<volatile int*>(wild_address) = 1;
}

__attribute__((noinline)) void execute_illegal_instruction() { __builtin_trap(); }

// Each frame keeps a buffer alive across the call, so the call can be
// neither a loop nor a tail call.
__attribute__((noinline)) int recurse(int depth) {
    volatile char frame[256];
    frame[depth % 256] = static_cast<char>(depth);
    int below = keep_going ? recurse(depth + 1) : 0;
    return below + frame[(depth + 1) % 256];
}

// Left to the processor even in a build with the undefined-behaviour checks.
__attribute__((noinline, no_sanitize("undefined"))) int divide(int value) { return value / zero; }

void wait_for_end_of_input() {
    char buffer[64];
    for (;;) {
        platform::ReadResult result = platform::read(platform::standard_input(), buffer, sizeof buffer);
        if (result.status != platform::ReadStatus::ok || result.count == 0) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::begin_process();
    textio::start_layer(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "access") == 0) {
        write_through_wild_pointer();
    } else if (std::strcmp(mode, "illegal") == 0) {
        execute_illegal_instruction();
    } else if (std::strcmp(mode, "stack") == 0) {
        return recurse(0);
    } else if (std::strcmp(mode, "divide") == 0) {
        return divide(7);
    } else if (std::strcmp(mode, "wait") == 0) {
        // Tell the test that the layer is started, then wait.
        platform::write(platform::standard_output(), "ready\n", 6);
        wait_for_end_of_input();
    } else if (std::strcmp(mode, "severe") == 0) {
        textio::report_diagnostic(29, 10, "/nowhere/x.txt");
    }
    return textio::finish_layer();
}
