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

OpenResult open_file(const std::string& path, OpenMode mode) {
    if (path.empty()) return failed(OpenFailure::not_found, ENOENT);
    if (path.find('\0') != std::string::npos) return failed(OpenFailure::invalid_name, EINVAL);

    if (mode == OpenMode::read_only) {
        int fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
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
    const bool fifo = ::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
    int fd = open_retrying(path.c_str(), fifo ? O_WRONLY | O_CLOEXEC : O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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

// Lexical: "." and empty components vanish, ".." takes back one component
// (never above the root); no link is followed and nothing need exist. A
// name that ends with a slash keeps it.
std::string absolute_path(const std::string& name) {
    if (name.empty()) return {};
    std::string whole;
    if (name[0] != '/') {
        std::vector<char> directory(4096);
        while (::getcwd(directory.data(), directory.size()) == nullptr) {
            if (errno != ERANGE) return {};
            directory.resize(directory.size() * 2);
        }
        whole = directory.data();
        whole += '/';
    }
    whole += name;

    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos) end = whole.size();
        std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) {
        result += '/';
        result += part;
    }
    if (result.empty() || name.back() == '/') result += '/';
    return result;
}

}  // namespace platform
