// Outputs on POSIX: where the bytes for a name go (a descriptor of this
// process, a stream, or a temporary file renamed into place), and the
// system's steps of the protocol in outputs.cpp.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/output_files.h"
#include "platform/platform.h"

namespace platform {

namespace {

int open_retrying(const char* path, int flags, mode_t mode) {
    for (;;) {
        const int fd = ::open(path, flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The name that `path` leads to once its last component's symbolic links
// are followed, to a file that exists or not (a dangling link names the
// file to create). The directories on the way stay as they are: the
// temporary file goes beside the file, wherever the links lead.
std::string followed_links(const std::string& path) {
    std::string name = path;
    for (int depth = 0; depth < 40; ++depth) {  // the kernel's own limit on links in a row
        struct stat link;
        if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(name.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return name;
        const std::string to(target, static_cast<std::size_t>(length));
        name = to[0] == '/' ? to : directory_of(name) + to;
    }
    return name;
}

// The replaced file's owner and group, where the process may set them (the
// group alone, for one of the process's groups), then its permission bits,
// which a change of owner may have cleared.
void take_owner_and_mode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
}

// The descriptor that a name such as /dev/stdout or /proc/self/fd/3 names
// by its text, or -1.
int named_descriptor(const std::string& name) {
    if (name == "/dev/stdin") return 0;
    if (name == "/dev/stdout") return 1;
    if (name == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t length = std::strlen(prefix);
        if (name.size() <= length || name.size() > length + 9 || name.compare(0, length, prefix) != 0) continue;
        int fd = 0;
        for (std::size_t i = length; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return -1;
            fd = fd * 10 + (name[i] - '0');
        }
        return fd;
    }
    return -1;
}

// Whether the descriptor is open for writing on the file with this device
// and node. A standard descriptor that the start gave the null device is
// not one the process was given.
bool writes_to(int fd, const struct stat& file) {
    if (started_without(fd)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
    struct stat info;
    return ::fstat(fd, &info) == 0 && info.st_dev == file.st_dev && info.st_ino == file.st_ino;
}

// The lowest descriptor of this process open for writing on the file, the
// one the name gives by its text first; -1 when there is none. The open
// descriptors are listed in /proc/self/fd, or else tried up to the
// process's limit (at most 1024 of them).
int descriptor_writing_to(const struct stat& file, int named) {
    if (named >= 0 && writes_to(named, file)) return named;
    int found = -1;
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(listing);
        while (const struct dirent* item = ::readdir(listing)) {
            if (item->d_name[0] < '0' || item->d_name[0] > '9') continue;
            const int fd = std::atoi(item->d_name);
            if (fd != own && (found < 0 || fd < found) && writes_to(fd, file)) found = fd;
        }
        ::closedir(listing);
        return found;
    }
    long limit = ::sysconf(_SC_OPEN_MAX);
    if (limit < 0 || limit > 1024) limit = 1024;
    for (int fd = 0; fd < limit; ++fd)
        if (writes_to(fd, file)) return fd;
    return -1;
}

}  // namespace

// ---- the system's steps of the outputs (output_files.h) ---------------------

static_assert(PATH_MAX == longest_output_name);
const int name_too_long_error = ENAMETOOLONG;
const int too_many_outputs_error = EMFILE;
const char path_separators[] = "/";

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

Handle create_new_file(const char* name, std::uint32_t attributes, int* code, bool* taken) {
    const int fd = open_retrying(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(attributes));
    *code = fd < 0 ? errno : 0;
    *taken = *code == EEXIST;
    return fd < 0 ? no_handle : fd;
}

int flush_to_disk(Handle handle) { return ::fsync(static_cast<int>(handle)) == 0 ? 0 : errno; }

// On Linux the descriptor is gone even when close() reports EINTR.
int close_output_handle(Handle handle) {
    return ::close(static_cast<int>(handle)) == 0 || errno == EINTR ? 0 : errno;
}

int rename_replacing(const char* from, const char* to) { return ::rename(from, to) == 0 ? 0 : errno; }

void remove_file(const char* name) { ::unlink(name); }

FileIdentity identity_of(const std::string& name) {
    FileIdentity identity;
    struct stat info;
    if (::stat(name.c_str(), &info) == 0) {
        identity.found = identity.exists = true;
        identity.character_device = S_ISCHR(info.st_mode);
        identity.device = info.st_dev;
        identity.node = info.st_ino;
        return identity;
    }
    const std::string followed = followed_links(name);
    const std::string directory = directory_of(followed);
    identity.last_name = followed.substr(directory.size());
    if (!identity.last_name.empty() && ::stat(directory.empty() ? "." : directory.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode)) {
        identity.found = true;
        identity.device = info.st_dev;
        identity.node = info.st_ino;
        return identity;
    }
    identity.text = absolute_path(name);
    return identity;
}

// ---- opening an output by its route -----------------------------------------

int open_output(const std::string& name, Output* output) {
    *output = Output{};
    if (name.empty()) return ENOENT;
    if (name.find('\0') != std::string::npos) return EINVAL;
    const int named = named_descriptor(name);
    if (started_without(named)) return EBADF;
    struct stat target;
    const bool exists = ::stat(name.c_str(), &target) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists) {
        if (const int fd = descriptor_writing_to(target, named); fd >= 0) {
            output->handle = fd;
            output->route = OutputRoute::handle;
            return 0;
        }
        if (!S_ISREG(target.st_mode)) {
            // A FIFO waits here for its reader; a directory is refused.
            const int fd = open_retrying(name.c_str(), O_WRONLY | O_CLOEXEC, 0);
            if (fd < 0) return errno;
            output->handle = fd;
            output->route = OutputRoute::stream;
            return 0;
        }
    }
    // Only the process may read the temporary file of a file that exists
    // until it has that file's owner and mode.
    int code = 0;
    output->handle = create_temporary(followed_links(name), exists ? 0600 : 0666, &output->temporary, &code);
    if (output->handle == no_handle) return code;
    output->route = OutputRoute::whole_file;
    if (exists) take_owner_and_mode(static_cast<int>(output->handle), target);
    return 0;
}

}  // namespace platform
