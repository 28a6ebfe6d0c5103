// Standard handles, their kinds, reading, writing, positioning and closing of
// file descriptors, and the end of the process.
#include <errno.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/injection.h"

namespace platform {

namespace {
int fd_of(Handle handle) { return static_cast<int>(handle); }
}  // namespace

Handle standard_input() { return STDIN_FILENO; }
Handle standard_output() { return STDOUT_FILENO; }
Handle standard_error() { return STDERR_FILENO; }

// A terminal is the console, a regular file a disk file; a pipe, a socket or
// any other character device (the null device too) counts as a pipe.
HandleKind handle_kind(Handle handle) {
    struct stat info;
    if (::fstat(fd_of(handle), &info) != 0) return HandleKind::pipe;
    if (S_ISREG(info.st_mode)) return HandleKind::disk_file;
    if (::isatty(fd_of(handle))) return HandleKind::console;
    return HandleKind::pipe;
}

namespace {
ReadResult read_failure(int code) {
    if (code == EINTR) return {ReadStatus::aborted, 0, code};
    if (code == EPIPE || code == ECONNRESET) return {ReadStatus::broken_pipe, 0, code};
    return {ReadStatus::failed, 0, code};
}
}  // namespace

ReadResult read(Handle handle, void* buffer, std::size_t size) {
#ifdef RRC_FAULT_INJECTION
    if (int code = injection::fails(injection::Operation::read)) return read_failure(code);
#endif
    ssize_t got = ::read(fd_of(handle), buffer, size);
    if (got >= 0) return {ReadStatus::ok, static_cast<std::size_t>(got), 0};
    return read_failure(errno);
}

// One write() per request; only an interrupted call or a short count is
// carried on, with the bytes still missing.
int write(Handle handle, const void* data, std::size_t size) {
#ifdef RRC_FAULT_INJECTION
    if (fd_of(handle) != STDERR_FILENO) {
        if (int code = injection::fails(injection::Operation::write)) return code;
    }
#endif
    const char* next = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t put = ::write(fd_of(handle), next, left);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (put == 0) return EIO;  // no progress and no reason: give up rather than spin
        next += put;
        left -= static_cast<std::size_t>(put);
    }
    return 0;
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

void exit_process(int status) {
#ifdef RRC_FAULT_INJECTION
    injection::before_exit();
#endif
    ::_exit(status);
}

}  // namespace platform
