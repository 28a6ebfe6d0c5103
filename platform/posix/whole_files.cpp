// Writing a file whole: a temporary file beside it, renamed into place.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

// The temporary file being written, for remove_temporary_files: its name
// is copied here before the file is created and the flag set after.
char pending_name[PATH_MAX + 32];
std::atomic<bool> pending{false};

int open_retrying(const char* path, int flags, mode_t mode) {
    for (;;) {
        const int fd = ::open(path, flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

int write_directly(const std::string& path, const void* data, std::size_t size) {
    const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    const int code = write(fd, data, size);
    const int closed = ::close(fd) == 0 ? 0 : errno;
    return code != 0 ? code : closed;
}

// A name in the directory of `path` that no file has: the base name behind
// a dot (a hidden file while it is written), the process id and a counter,
// created exclusively. Gives the descriptor, or -1 with errno set.
int create_temporary(const std::string& path, std::string* temporary) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = directory + "." + base + "." + std::to_string(::getpid()) + "." +
                     std::to_string(counter.fetch_add(1)) + ".tmp";
        if (temporary->size() >= sizeof pending_name) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(pending_name, temporary->c_str(), temporary->size() + 1);
        pending.store(true);
        const int fd = open_retrying(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        const int code = errno;
        pending.store(false);
        if (code != EEXIST) {
            errno = code;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int replace(const std::string& path, const void* data, std::size_t size) {
    std::string temporary;
    const int fd = create_temporary(path, &temporary);
    if (fd < 0) return errno;
    int code = write(fd, data, size);
    // The bytes reach the disk before the name does, so that a crash of
    // the system cannot leave the name on an empty file.
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) code = errno;
    if (code != 0) ::unlink(temporary.c_str());
    pending.store(false);
    return code;
}

}  // namespace

int write_whole_file(const std::string& path, const void* data, std::size_t size) {
    if (path.empty()) return ENOENT;
    if (path.find('\0') != std::string::npos) return EINVAL;
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) return errno;
        return replace(path, data, size);
    }
    if (S_ISREG(link.st_mode)) return replace(path, data, size);
    if (S_ISLNK(link.st_mode)) {
        struct stat target;
        char resolved[PATH_MAX];
        if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
            ::realpath(path.c_str(), resolved) != nullptr)
            return replace(resolved, data, size);
    }
    return write_directly(path, data, size);
}

void remove_temporary_files() {
    if (pending.load()) ::unlink(pending_name);
}

}  // namespace platform
