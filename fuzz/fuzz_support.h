// Shared pieces of the fuzz targets: a check that stops the run with its
// reason (libFuzzer then keeps the input), the program's floating-point mode
// for a scope, and readable descriptors holding a given input.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/platform.h"
#include "tests/support/program_fp_mode.h"

namespace fuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* condition, const char* detail) {
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n", file, line, condition);
    if (detail != nullptr && detail[0] != '\0') std::fprintf(stderr, "  %s\n", detail);
    std::abort();
}

// CHECK(condition, printf-style detail...)
#define FUZZ_CHECK(condition, ...)                                                   \
    do {                                                                             \
        if (!(condition)) {                                                          \
            char fuzz_detail_[1024];                                                 \
            std::snprintf(fuzz_detail_, sizeof fuzz_detail_, "" __VA_ARGS__);        \
            ::fuzz::fail(__FILE__, __LINE__, #condition, fuzz_detail_);              \
        }                                                                            \
    } while (0)

// Flush-to-zero and denormals-are-zero, as the program runs, for a scope.
using test_support::ProgramFloatingPointMode;

// The default floating-point mode (the C library's references run in it),
// for a scope inside a ProgramFloatingPointMode.
class DefaultFloatingPointMode {
public:
    DefaultFloatingPointMode() : saved_(_mm_getcsr()) { _mm_setcsr(0x1F80); }
    ~DefaultFloatingPointMode() { _mm_setcsr(saved_); }
    DefaultFloatingPointMode(const DefaultFloatingPointMode&) = delete;
    DefaultFloatingPointMode& operator=(const DefaultFloatingPointMode&) = delete;

private:
    unsigned saved_;
};

inline bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// libFuzzer's timer signal (SIGALRM, for -timeout and -max_total_time)
// interrupts a read that waits on a pipe, which the reader takes for a
// control-C. Its handler is installed again with SA_RESTART, so that such a
// read goes on; the timeouts still work. Called from the first input on,
// once libFuzzer has installed its handler.
inline void restart_reads_after_timer_signal() {
    static bool done = false;
    if (done) return;
    struct sigaction action;
    if (::sigaction(SIGALRM, nullptr, &action) != 0) return;
    if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) return;  // not yet installed
    action.sa_flags |= SA_RESTART;
    ::sigaction(SIGALRM, &action, nullptr);
    done = true;
}

// A regular file in memory holding exactly the bytes, positioned at its start.
// The descriptor is kept from one input to the next.
inline int memory_file(std::string_view bytes) {
    static int fd = ::memfd_create("fuzz_input", 0);
    FUZZ_CHECK(fd >= 0, "memfd_create failed");
    FUZZ_CHECK(::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0);
    FUZZ_CHECK(write_all(fd, bytes));
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

// The read end of a pipe that holds exactly the bytes, its writer closed.
// The caller closes it.
inline int filled_pipe(std::string_view bytes) {
    int fds[2];
    FUZZ_CHECK(::pipe(fds) == 0, "pipe failed");
    if (bytes.size() > 65536) ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(bytes.size()));
    FUZZ_CHECK(write_all(fds[1], bytes), "the pipe takes no %zu bytes", bytes.size());
    ::close(fds[1]);
    return fds[0];
}

}  // namespace fuzz
