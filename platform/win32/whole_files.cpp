// Writing a file whole: a temporary file beside it, moved into place.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

// The temporary file being written, for remove_temporary_files.
char pending_name[MAX_PATH + 64];
// True from just before the temporary file is created until it has been moved or deleted. It is
// set only after pending_name is filled, so a reader that sees true finds a whole name.
std::atomic<bool> pending{false};

int last_error() { return static_cast<int>(::GetLastError()); }

// The first error wins: a failed write skips the flush, and a failed close counts only when
// nothing failed before it. The handle is closed on every path, so the caller must not use it
// afterwards.
int write_and_close(HANDLE handle, const void* data, std::size_t size, bool flush) {
    int code = write(reinterpret_cast<Handle>(handle), data, size);
    if (code == 0 && flush && !::FlushFileBuffers(handle)) code = last_error();
    if (!::CloseHandle(handle) && code == 0) code = last_error();
    return code;
}

int write_directly(const std::string& path, const void* data, std::size_t size) {
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error();
    return write_and_close(handle, data, size, false);
}

int replace(const std::string& path, const void* data, std::size_t size) {
    static std::atomic<unsigned> counter{0};
    // The colon counts as a separator so that a drive-relative name keeps its drive: "C:out.txt"
    // splits into "C:" and "out.txt". The temporary must lie in the target's directory because the
    // move below does not allow copying, and without that a move to another volume fails.
    const std::size_t slash = path.find_last_of("/\\:");
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Only a name already taken is tried again, each time with the next counter value; another
    // error returns at once.
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = directory + "." + base + "." + std::to_string(::GetCurrentProcessId()) + "." +
                    std::to_string(counter.fetch_add(1)) + ".tmp";
        // The NUL needs a place too, so the longest name that fits is one byte shorter than the
        // buffer.
        if (temporary.size() >= sizeof pending_name) return ERROR_FILENAME_EXCED_RANGE;
        std::memcpy(pending_name, temporary.c_str(), temporary.size() + 1);
        pending.store(true);
        handle = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const int code = last_error();
            pending.store(false);
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return code;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) return ERROR_FILE_EXISTS;
    // Flushed before the move, so that the target's name never passes to data still waiting in the
    // system's cache.
    int code = write_and_close(handle, data, size, true);
    if (code == 0 &&
        !::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        code = last_error();
    if (code != 0) ::DeleteFileA(temporary.c_str());
    pending.store(false);
    return code;
}

}  // namespace

int write_whole_file(const std::string& path, const void* data, std::size_t size) {
    if (path.empty()) return ERROR_PATH_NOT_FOUND;
    if (path.find('\0') != std::string::npos) return ERROR_INVALID_NAME;
    // What the name is, asked without any access to it: a disk file (or
    // nothing) is replaced, a device or a pipe written directly.
    HANDLE probe = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A probe that fails for whatever reason goes the same way as a missing file; if the path is
    // truly unusable, replace returns the error.
    if (probe == INVALID_HANDLE_VALUE) return replace(path, data, size);
    const DWORD type = ::GetFileType(probe);
    ::CloseHandle(probe);
    if (type == FILE_TYPE_DISK) return replace(path, data, size);
    return write_directly(path, data, size);
}

void remove_temporary_files() {
    if (pending.load()) ::DeleteFileA(pending_name);
}

}  // namespace platform
