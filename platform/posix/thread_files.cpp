// The files stay in a descriptor table of the program's thread alone.
//
// A write to a descriptor of a process whose table is shared by several
// threads costs the kernel more than the same write of a process with one
// thread: the file's reference is taken and dropped around the write, and,
// the file being counted twice then, its position lock is taken as well.
// Measured beside the write floor, one idle thread sharing the table made
// the floor's 7,192 record writes 7.5 % slower; the same thread with a table
// of its own, 2.3 % (its start and end alone).
//
// So the threads that write no file (the console event thread, the threads
// of the program's own work) take a table of their own holding only the
// standard descriptors (close_range with CLOSE_RANGE_UNSHARE copies the
// descriptors below the range and none of the files at or above it), and
// the program's thread keeps the process's table to itself. Should such a
// thread have to end the run, it adopts the process's files first: each
// descriptor of the process's table, under the same number in its own
// (pidfd_getfd gives the same open file, dup3 the number), so that every
// unit's handle means there what it means on the program's thread.
//
// Both need Linux (close_range's unsharing since 5.9, pidfd_getfd since
// 5.6), and pidfd_getfd may be refused (a seccomp filter). The program's
// thread tries it once before the first thread starts; without it no thread
// leaves the table, and everything runs as on a shared one.
#include "platform/posix/thread_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/platform.h"

// ThreadSanitizer keeps one table of descriptors for the whole process: an
// adopted descriptor would look to it like the program's thread's
// descriptor closed and reused under its writes. Its builds share the table.
#if defined(__linux__) && defined(SYS_close_range) && defined(SYS_pidfd_open) && defined(SYS_pidfd_getfd) && \
    !defined(__SANITIZE_THREAD__)
#define RRC_THREAD_FILES 1
#endif

namespace platform {

namespace {

// The standard descriptors, which every table keeps.
constexpr int first_file_descriptor = 3;

// close_range's flag (linux/close_range.h), named here for older headers.
constexpr unsigned close_range_unshare = 1u << 1;

enum class Support { untried, usable, unusable };
std::atomic<Support> support{Support::untried};

// The highest descriptor the process has had open for a file; the files to
// adopt lie at or below it.
std::atomic<int> highest_descriptor{first_file_descriptor - 1};

// This thread's table is its own.
thread_local bool table_of_its_own = false;

#ifdef RRC_THREAD_FILES

int close_keeping_errno(int fd) {
    const int saved = errno;
    const int result = ::close(fd);
    errno = saved;
    return result;
}

// A process descriptor of this process, or -1.
int open_process_descriptor() {
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<long>(::getpid()), 0L));
}

// The file of the process's descriptor fd, as a new descriptor of this
// thread's table (close-on-exec), or -1.
int copy_of_process_file(int process, int fd) {
    return static_cast<int>(::syscall(SYS_pidfd_getfd, static_cast<long>(process), static_cast<long>(fd), 0L));
}

bool adoption_works() {
    const int process = open_process_descriptor();
    if (process < 0) return false;
    const int copy = copy_of_process_file(process, STDIN_FILENO);
    if (copy >= 0) close_keeping_errno(copy);
    close_keeping_errno(process);
    return copy >= 0;
}

#endif

}  // namespace

void probe_thread_files() {
#ifdef RRC_THREAD_FILES
    if (support.load() != Support::untried) return;
    support.store(adoption_works() ? Support::usable : Support::unusable);
#endif
}

void note_file_descriptor(int fd) {
    int seen = highest_descriptor.load();
    while (fd > seen && !highest_descriptor.compare_exchange_weak(seen, fd)) {
    }
}

void leave_files_to_program_thread() {
#ifdef RRC_THREAD_FILES
    if (support.load() != Support::usable || table_of_its_own) return;
    if (::syscall(SYS_close_range, first_file_descriptor, ~0u, close_range_unshare) == 0) table_of_its_own = true;
#endif
}

void adopt_process_files() {
#ifdef RRC_THREAD_FILES
    if (!table_of_its_own) return;
    const int highest = highest_descriptor.load();
    int process = open_process_descriptor();
    if (process < 0) return;
    // Above every number to adopt, so that it takes none of them.
    if (process <= highest) {
        const int moved = ::fcntl(process, F_DUPFD_CLOEXEC, highest + 1);
        close_keeping_errno(process);
        if (moved < 0) return;
        process = moved;
    }
    // Ascending: every number below fd is adopted or free in this table, so
    // the copy takes fd itself or a lower free number, moved up to fd.
    for (int fd = first_file_descriptor; fd <= highest; ++fd) {
        const int copy = copy_of_process_file(process, fd);
        if (copy < 0 || copy == fd) continue;
        ::dup3(copy, fd, O_CLOEXEC);
        close_keeping_errno(copy);
    }
    close_keeping_errno(process);
    table_of_its_own = false;
#endif
}

}  // namespace platform
