// Opening disk files and devices, and the absolute form of a name.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/injection.h"

namespace platform {

namespace {

OpenFailure failure_of(int code) {
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            return OpenFailure::not_found;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            return OpenFailure::invalid_name;
        case EEXIST:
            return OpenFailure::exists;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return OpenFailure::access_denied;
        case ENXIO:
        case ENODEV:
            return OpenFailure::no_device;
        default:
            return OpenFailure::other;
    }
}

OpenResult failed(OpenFailure failure, int code) { return {no_handle, failure, code}; }

int open_retrying(const char* path, int flags, mode_t mode) {
#ifdef RRC_FAULT_INJECTION
    if (int code = injection::fails(injection::Operation::open)) {
        errno = code;
        return -1;
    }
#endif
    for (;;) {
        int fd = ::open(path, flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The "others may read but not write" rule of a read-write open: an
// exclusive flock on the open file description. flock locks belong to the
// description, so a second open of the same file, here or in another process
// of this program, cannot take it. A file system without flock support keeps
// the file unlocked.
bool lock_against_writers(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
}

}  // namespace

OpenResult open_file(std::string_view name, OpenMode mode) {
    if (name.empty()) return failed(OpenFailure::not_found, ENOENT);
    if (name.find('\0') != std::string_view::npos) return failed(OpenFailure::invalid_name, EINVAL);
    char path[4096];
    if (name.size() >= sizeof path) return failed(OpenFailure::invalid_name, ENAMETOOLONG);
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';

    if (mode == OpenMode::read_only) {
        int fd = open_retrying(path, O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) return failed(failure_of(errno), errno);
        // A directory opens for reading here; as a file it is refused.
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(fd);
            return failed(OpenFailure::access_denied, EISDIR);
        }
        return {fd, OpenFailure::none, 0};
    }

    // A named pipe is written only, as a shell's ">" does: the open waits
    // for a reader, and when the last reader goes the next write fails with
    // EPIPE. Opened for reading too, it would never see its reader go, and
    // it would take the program's own bytes while nobody reads.
    struct stat named;
    const bool fifo = ::stat(path, &named) == 0 && S_ISFIFO(named.st_mode);
    int fd = open_retrying(path, fifo ? O_WRONLY | O_CLOEXEC : O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return failed(failure_of(errno), errno);
    if (!lock_against_writers(fd)) {
        ::close(fd);
        return failed(OpenFailure::sharing_violation, EWOULDBLOCK);
    }
    return {fd, OpenFailure::none, 0};
}

namespace {

struct DeviceRow {
    const char* name;
    const char* path;
};

// The devices of the device table and the nodes that stand for them here.
constexpr DeviceRow device_rows[] = {
    {"NUL", "/dev/null"},    {"PRN", "/dev/lp0"},     {"AUX", "/dev/ttyS0"},   {"LINE", "/dev/ttyS0"},
    {"COM1", "/dev/ttyS0"},  {"COM2", "/dev/ttyS1"},  {"COM3", "/dev/ttyS2"},  {"COM4", "/dev/ttyS3"},
    {"LPT1", "/dev/lp0"},    {"LPT2", "/dev/lp1"},    {"LPT3", "/dev/lp2"},    {"LPT4", "/dev/lp3"},
};

bool same_letters(const std::string& text, std::size_t length, const char* name) {
    if (std::strlen(name) != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != name[i]) return false;
    }
    return true;
}

const char* device_path(const std::string& device_name) {
    // The device is named by the part before the last period, in any case.
    std::size_t period = device_name.rfind('.');
    std::size_t length = period == std::string::npos ? device_name.size() : period;
    for (const DeviceRow& row : device_rows)
        if (same_letters(device_name, length, row.name)) return row.path;
    return nullptr;
}

}  // namespace

OpenResult open_device(const std::string& device_name) {
    const char* path = device_path(device_name);
    if (path == nullptr) return failed(OpenFailure::no_device, ENODEV);
    // A serial port without carrier would block a plain open: open without
    // waiting, then make the descriptor blocking again.
    int fd = open_retrying(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        int code = errno;
        if (code == ENOENT || code == ENXIO || code == ENODEV || code == EIO)
            return failed(OpenFailure::no_device, code);
        return failed(failure_of(code), code);
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        int code = errno;
        ::close(fd);
        return failed(OpenFailure::other, code);
    }
    return {fd, OpenFailure::none, 0};
}

namespace {

// Resolves "." and ".." in place, as text: "." and empty components vanish,
// ".." takes back one component (never above the root of an absolute path;
// kept at the front of a relative one); no link is followed and nothing
// need exist. A path that ends with a slash keeps it; an empty result is
// "/" or ".". The result is never longer than the path (at least 1 byte).
std::size_t resolve_dots(char* path, std::size_t length) {
    const bool absolute = path[0] == '/';
    const bool trailing_slash = path[length - 1] == '/';
    std::size_t out = 0;
    std::size_t in = 0;
    std::size_t removable = 0;  // components at the end of the output that a ".." takes back
    while (in < length) {
        while (in < length && path[in] == '/') ++in;
        const std::size_t start = in;
        while (in < length && path[in] != '/') ++in;
        const std::size_t size = in - start;
        if (size == 0 || (size == 1 && path[start] == '.')) continue;
        if (size == 2 && path[start] == '.' && path[start + 1] == '.') {
            if (removable > 0) {
                while (out > 0 && path[out - 1] != '/') --out;
                if (out > 0) --out;  // the slash before it
                --removable;
                continue;
            }
            if (absolute) continue;  // the root's parent is the root
        } else {
            ++removable;
        }
        // Behind a slash of the input, so never ahead of what is read.
        if (absolute || out > 0) path[out++] = '/';
        std::memmove(path + out, path + start, size);
        out += size;
    }
    if (out == 0) path[out++] = absolute ? '/' : '.';
    if (trailing_slash && path[out - 1] != '/') path[out++] = '/';
    return out;
}

}  // namespace

std::size_t absolute_path(std::string_view name, char* buffer, std::size_t capacity) {
    if (name.empty() || capacity < 2) return 0;
    std::size_t used = 0;
    if (name[0] != '/') {
        if (::getcwd(buffer, capacity) == nullptr) return 0;
        used = std::strlen(buffer);
        if (used + 1 >= capacity) return 0;
        buffer[used++] = '/';
    }
    if (used + name.size() >= capacity) return 0;
    std::memcpy(buffer + used, name.data(), name.size());
    used = resolve_dots(buffer, used + name.size());
    buffer[used] = '\0';
    return used;
}

std::string absolute_path(const std::string& name) {
    std::vector<char> buffer;
    // A working directory longer than the buffer: try a larger one.
    for (std::size_t size = 4096 + name.size() + 2; size <= (std::size_t{1} << 20); size *= 2) {
        buffer.resize(size);
        const std::size_t length = absolute_path(name, buffer.data(), buffer.size());
        if (length > 0 || name.empty()) return std::string(buffer.data(), length);
        errno = 0;
        if (::getcwd(buffer.data(), buffer.size()) == nullptr && errno != ERANGE) return {};
    }
    return {};
}

std::size_t opening_path(std::string_view name, char* buffer, std::size_t capacity) {
    if (name.empty() || name.size() >= capacity) return 0;
    std::memcpy(buffer, name.data(), name.size());
    const std::size_t length = resolve_dots(buffer, name.size());
    buffer[length] = '\0';
    return length;
}

}  // namespace platform
