// The start of the process: give every standard stream a descriptor, turn
// the signals of failing writes into error codes, and keep the terminating
// signals out of the middle of a record.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "platform/platform.h"
#include "platform/posix/null_output.h"
#include "platform/posix/signal_sets.h"

namespace platform {

namespace {

// The standard descriptors the process was started without (bit fd).
std::atomic<unsigned> missing_at_start{0};

int open_null_device(int fd) {
    int opened = -1;
    do {
        opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    } while (opened < 0 && errno == EINTR);
    return opened;
}

// Stands in for the null device where /dev/null cannot be opened (a /dev
// without it, a file system that refuses it). For input, the reading end
// of a pipe whose writing end is closed at once: the end of input. For
// output, any descriptor that keeps the number taken, marked as the null
// device, which the writes then never reach: an anonymous memory file, or
// else the writing end of a pipe without a reader.
int open_null_stand_in(int fd) {
    int ends[2];
    if (fd == STDIN_FILENO) {
        if (::pipe(ends) != 0) return -1;
        ::close(ends[1]);
        return ends[0];
    }
    int memory = ::memfd_create("null", 0);
    if (memory >= 0) return memory;
    if (::pipe(ends) != 0) return -1;
    ::close(ends[0]);
    return ends[1];
}

// A descriptor 0, 1 or 2 that the process was started without would be the
// number of the next file opened, and whatever is written to that stream
// would land in the file. The null device takes it first; opening in
// ascending order, the lowest free number is the one wanted.
void fill_standard_descriptor(int fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) return;
    missing_at_start.fetch_or(1u << fd);
    int opened = open_null_device(fd);
    if (opened < 0) {
        opened = open_null_stand_in(fd);
        if (opened < 0) return;
        if (fd != STDIN_FILENO) mark_null_output(fd);
    }
    if (opened == fd) return;
    ::dup2(opened, fd);
    ::close(opened);
}

}  // namespace

// Held back, not ignored: an event or a fault signal sent during the start
// waits for its handler and is then reported.
void hold_start_signals() {
    sigset_t held;
    fill_signal_set(&held, event_signal_numbers);
    for (int signal_number : fault_signal_numbers) sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

bool started_without(Handle standard_handle) {
    return standard_handle >= 0 && standard_handle <= STDERR_FILENO &&
           (missing_at_start.load() & (1u << standard_handle)) != 0;
}

int bad_handle_error() { return EBADF; }

void begin_process() {
    static std::atomic<bool> begun{false};
    if (begun.exchange(true)) return;

    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) fill_standard_descriptor(fd);

    // A pipe without a reader gives EPIPE and a write beyond the file-size
    // limit EFBIG; both are then reported as failed writes.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);

    install_termination_handlers();
}

}  // namespace platform
