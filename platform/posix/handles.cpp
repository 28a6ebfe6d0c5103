// Standard handles, their kinds, reading, writing, positioning and closing of
// file descriptors.
#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

#include "platform/platform.h"
#include "platform/posix/injection.h"
#include "platform/posix/null_output.h"

namespace platform {

namespace {
int fd_of(Handle handle) { return static_cast<int>(handle); }

// Standard output and error standing in for the null device (index 1, 2).
std::atomic<bool> null_outputs[3];
}  // namespace

void mark_null_output(int fd) {
    if (fd == STDOUT_FILENO || fd == STDERR_FILENO) null_outputs[fd].store(true);
}

bool is_null_output(int fd) {
    return (fd == STDOUT_FILENO || fd == STDERR_FILENO) && null_outputs[fd].load();
}

Handle standard_input() { return STDIN_FILENO; }
Handle standard_output() { return STDOUT_FILENO; }
Handle standard_error() { return STDERR_FILENO; }

// A terminal is the console, a regular file a disk file; a pipe, a socket or
// any other character device (the null device too) counts as a pipe.
HandleKind handle_kind(Handle handle) {
    if (is_null_output(fd_of(handle))) return HandleKind::pipe;
    struct stat info;
    if (::fstat(fd_of(handle), &info) != 0) return HandleKind::pipe;
    if (S_ISREG(info.st_mode)) return HandleKind::disk_file;
    if (::isatty(fd_of(handle))) return HandleKind::console;
    return HandleKind::pipe;
}

int console_columns(Handle handle) {
    if (handle_kind(handle) != HandleKind::console) return 0;
    struct winsize size;
    if (::ioctl(fd_of(handle), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

namespace {
// A descriptor in non-blocking mode (inherited so, or shared with a process
// that set it) is waited on until it is ready; it never fails for that.
void wait_until_ready(int fd, short events) {
    struct pollfd entry{fd, events, 0};
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
}

ReadResult read_failure(int code) {
    if (code == EINTR) return {ReadStatus::aborted, 0, code};
    if (code == EPIPE || code == ECONNRESET) return {ReadStatus::broken_pipe, 0, code};
    return {ReadStatus::failed, 0, code};
}

// The system call itself rather than the C library's write(), which, once
// the process has threads, switches asynchronous thread cancellation on and
// off around each call; this program cancels no thread.
ssize_t write_call(int fd, const void* data, std::size_t size) {
    return static_cast<ssize_t>(::syscall(SYS_write, fd, data, size));
}
}  // namespace

ReadResult read(Handle handle, void* buffer, std::size_t size) {
#ifdef RRC_FAULT_INJECTION
    if (int code = injection::fails(injection::Operation::read)) return read_failure(code);
#endif
    for (;;) {
        ssize_t got = ::read(fd_of(handle), buffer, size);
        if (got >= 0) return {ReadStatus::ok, static_cast<std::size_t>(got), 0};
        if (errno != EAGAIN && errno != EWOULDBLOCK) return read_failure(errno);
        wait_until_ready(fd_of(handle), POLLIN);
    }
}

// One write() per request; an interrupted call, a short count (a full disk
// or a size limit takes what fits, and the next call says why not more) and
// a descriptor that would block are carried on with the bytes still missing.
// Each write passes the record gate: no end of the process cuts it.
int write(Handle handle, const void* data, std::size_t size, std::size_t* written) {
    if (written != nullptr) *written = 0;
#ifdef RRC_FAULT_INJECTION
    if (fd_of(handle) != STDERR_FILENO) {
        if (int code = injection::fails(injection::Operation::write)) return code;
    }
#endif
    if (is_null_output(fd_of(handle))) {
        if (written != nullptr) *written = size;
        return 0;
    }
    const char* next = static_cast<const char*>(data);
    std::size_t left = size;
    int code = 0;
    enter_record_gate();
    while (left > 0) {
        ssize_t put = write_call(fd_of(handle), next, left);
        if (put < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait_until_ready(fd_of(handle), POLLOUT);
                continue;
            }
            code = errno;
            break;
        }
        if (put == 0) {
            code = EIO;  // no progress and no reason: give up rather than spin
            break;
        }
        next += put;
        left -= static_cast<std::size_t>(put);
    }
    leave_record_gate();
    if (written != nullptr) *written = size - left;
    return code;
}

int seek_relative(Handle handle, std::int64_t offset) {
#ifdef RRC_FAULT_INJECTION
    if (int code = injection::fails(injection::Operation::seek)) return code;
#endif
    if (::lseek(fd_of(handle), static_cast<off_t>(offset), SEEK_CUR) < 0) return errno;
    return 0;
}

int set_end_of_file(Handle handle) {
#ifdef RRC_FAULT_INJECTION
    if (int code = injection::fails(injection::Operation::set_end_of_file)) return code;
#endif
    off_t here = ::lseek(fd_of(handle), 0, SEEK_CUR);
    if (here < 0) return errno;
    for (;;) {
        if (::ftruncate(fd_of(handle), here) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// On Linux the descriptor is gone even when close() reports EINTR, so that
// is no failure.
int close(Handle handle) {
#ifdef RRC_FAULT_INJECTION
    // As a real failed close on Linux: the descriptor is gone all the same.
    if (int code = injection::fails(injection::Operation::close)) {
        ::close(fd_of(handle));
        return code;
    }
#endif
    if (::close(fd_of(handle)) != 0 && errno != EINTR) return errno;
    return 0;
}

void yield_processor() { ::sched_yield(); }

}  // namespace platform
