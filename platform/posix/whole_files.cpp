// Outputs: where the bytes for a name go (a handle of this process, a
// stream, or a temporary file renamed into place), which names are one
// file, and what the end of the process does with a temporary file.
#include <dirent.h>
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
#include "platform/posix/process_end.h"

namespace platform {

namespace {

// ---- the temporary files of the open outputs --------------------------------

// One entry per temporary file, for the end of the process, which may come
// on a signal handler: fixed storage, set up before the state says what to
// do with it. rrc writes at most three outputs at once (rrc design), and a
// Python program may run two such sets on two threads; more at once fail.
enum EntryState : int { unused, being_set_up, remove_at_end, rename_at_end };
struct TemporaryEntry {
    std::atomic<int> state{unused};
    char temporary[PATH_MAX];
    char final_name[PATH_MAX];
};
constexpr int entry_count = 8;
TemporaryEntry entries[entry_count];

int claim_entry() {
    for (int i = 0; i < entry_count; ++i) {
        int expected = unused;
        if (entries[i].state.compare_exchange_strong(expected, being_set_up)) return i;
    }
    return -1;
}

int open_retrying(const char* path, int flags, mode_t mode) {
    for (;;) {
        const int fd = ::open(path, flags, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

int close_descriptor(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

// The temporary file's name: a dot (hidden while it is written), "rrc", the
// process id and a counter in base 36 (digits and lower-case letters, one
// file on a system that ignores case too): at most 1 + 3 + 7 + 1 + 7 = 19
// bytes for 32-bit numbers, so that a final name of the longest length a
// directory takes (255 bytes) leaves room beside it.
std::string temporary_name(const std::string& directory, unsigned counter) {
    auto base36 = [](unsigned long value) {
        char digits[16];
        int at = sizeof digits;
        do {
            digits[--at] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
            value /= 36;
        } while (value != 0);
        return std::string(digits + at, digits + sizeof digits);
    };
    return directory + ".rrc" + base36(static_cast<unsigned long>(::getpid())) + "." + base36(counter);
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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

// A new temporary file beside `final_name`, registered before it exists so
// that no end of the process can miss it; created with the mode given (the
// system takes the umask away). Gives the descriptor, or -1 with errno set.
int create_temporary(const std::string& final_name, mode_t mode, int* entry_index) {
    static std::atomic<unsigned> counter{0};
    const std::string directory = directory_of(final_name);
    if (final_name.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int index = claim_entry();
    if (index < 0) {
        errno = EMFILE;
        return -1;
    }
    TemporaryEntry& entry = entries[index];
    std::memcpy(entry.final_name, final_name.c_str(), final_name.size() + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporary_name(directory, counter.fetch_add(1));
        if (temporary.size() >= PATH_MAX) {
            errno = ENAMETOOLONG;
            break;
        }
        std::memcpy(entry.temporary, temporary.c_str(), temporary.size() + 1);
        // The open and the entry's new state are one step for the end of
        // the process: it finds no file yet, or a file it will remove.
        enter_record_gate();
        const int fd = open_retrying(entry.temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        const int code = errno;
        if (fd >= 0) entry.state.store(remove_at_end);
        leave_record_gate();
        if (fd >= 0) {
            *entry_index = index;
            return fd;
        }
        if (code != EEXIST) {
            errno = code;
            break;
        }
    }
    const int code = errno;
    entry.state.store(unused);
    errno = code;
    return -1;
}

// The replaced file's owner and group, where the process may set them (the
// group alone, for one of the process's groups), then its permission bits,
// which a change of owner may have cleared.
void take_owner_and_mode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
}

// ---- which file a name is ---------------------------------------------------

struct Identity {
    bool found = false;  // device and node are known
    bool exists = false;  // of the file itself; else of its directory
    bool character_device = false;
    dev_t device = 0;
    ino_t node = 0;
    std::string last_name;  // with a directory's device and node
    std::string text;       // absolute_path, where nothing was found
};

Identity identity_of(const std::string& name) {
    Identity identity;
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
    if (standard_descriptor_missing(fd)) return false;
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

// ---- outputs ------------------------------------------------------------------

int open_output(const std::string& name, Output* output) {
    *output = Output{};
    if (name.empty()) return ENOENT;
    if (name.find('\0') != std::string::npos) return EINVAL;
    const int named = named_descriptor(name);
    if (standard_descriptor_missing(named)) return EBADF;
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
    const int fd = create_temporary(followed_links(name), exists ? 0600 : 0666, &output->temporary);
    if (fd < 0) return errno;
    if (exists) take_owner_and_mode(fd, target);
    output->handle = fd;
    output->route = OutputRoute::whole_file;
    return 0;
}

int write_output(Output* output, const void* data, std::size_t size) {
    enter_record_gate();
    const int code = write(output->handle, data, size);
    if (code != 0 && output->temporary >= 0) entries[output->temporary].state.store(remove_at_end);
    leave_record_gate();
    return code;
}

void keep_output_when_ended(Output* output) {
    if (output->temporary < 0) return;
    int expected = remove_at_end;
    entries[output->temporary].state.compare_exchange_strong(expected, rename_at_end);
}

void abandon_output(Output* output) {
    if (output->route != OutputRoute::handle && output->handle != no_handle)
        (void)close_descriptor(static_cast<int>(output->handle));
    output->handle = no_handle;
    if (output->temporary < 0) return;
    TemporaryEntry& entry = entries[output->temporary];
    enter_record_gate();
    ::unlink(entry.temporary);
    entry.state.store(unused);
    leave_record_gate();
    output->temporary = -1;
}

OutputsFailure finish_outputs(Output* outputs, std::size_t count) {
    OutputsFailure failure;
    auto fail = [&](std::size_t index, int code, bool renaming) {
        failure = {code, index, renaming};
        for (std::size_t i = 0; i < count; ++i) abandon_output(&outputs[i]);
        return failure;
    };
    for (std::size_t i = 0; i < count; ++i) {
        Output& output = outputs[i];
        if (output.route == OutputRoute::handle) continue;
        const int fd = static_cast<int>(output.handle);
        // The bytes reach the disk before the name does, so that a crash
        // of the system cannot leave the name on an empty file.
        int code = output.route == OutputRoute::whole_file && ::fsync(fd) != 0 ? errno : 0;
        const int closed = close_descriptor(fd);
        output.handle = no_handle;
        if (code == 0) code = closed;
        if (code != 0) return fail(i, code, false);
    }
    enter_record_gate();
    for (std::size_t i = 0; i < count; ++i) {
        Output& output = outputs[i];
        if (output.temporary < 0) continue;
        TemporaryEntry& entry = entries[output.temporary];
        if (::rename(entry.temporary, entry.final_name) != 0) {
            failure = {errno, i, true};
            break;
        }
        entry.state.store(unused);
        output.temporary = -1;
    }
    leave_record_gate();
    if (failure.code != 0) return fail(failure.index, failure.code, true);
    return failure;
}

void settle_open_outputs() {
    for (TemporaryEntry& entry : entries) {
        const int state = entry.state.exchange(unused);
        if (state == remove_at_end) {
            ::unlink(entry.temporary);
        } else if (state == rename_at_end) {
            ::rename(entry.temporary, entry.final_name);
        } else if (state == being_set_up) {
            entry.state.store(state);  // no file yet, or one its creator will remove
        }
    }
}

bool same_output_file(const std::string& a, const std::string& b) {
    const Identity first = identity_of(a);
    const Identity second = identity_of(b);
    if (first.found != second.found) return false;
    if (!first.found) return first.text == second.text;
    if (first.character_device && second.character_device) return false;
    return first.exists == second.exists && first.device == second.device && first.node == second.node &&
           first.last_name == second.last_name;
}

int write_whole_file(const std::string& path, const void* data, std::size_t size) {
    Output output;
    if (const int code = open_output(path, &output)) return code;
    if (const int code = write_output(&output, data, size)) {
        abandon_output(&output);
        return code;
    }
    return finish_outputs(&output, 1).code;
}

}  // namespace platform
