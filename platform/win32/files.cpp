// Opening disk files and devices, and the absolute form of a name.
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/open_failure.h"

namespace platform {

// The conditions of OPEN's error table: no such file or path (29); invalid
// name, bad path syntax, name too long (43); file exists (10); access denied
// or write-protected medium (9); no such drive, bad unit, device not ready
// (42); everything else (30) keeps its code.
OpenFailure open_failure_of(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return OpenFailure::not_found;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return OpenFailure::invalid_name;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return OpenFailure::exists;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return OpenFailure::access_denied;
        case ERROR_SHARING_VIOLATION:
            return OpenFailure::sharing_violation;
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_UNIT:
        case ERROR_NOT_READY:
            return OpenFailure::no_device;
        default:
            return OpenFailure::other;
    }
}

namespace {

OpenResult failed(OpenFailure failure, DWORD code) { return {no_handle, failure, static_cast<int>(code)}; }

OpenResult opened(HANDLE handle) { return {reinterpret_cast<Handle>(handle), OpenFailure::none, 0}; }

}  // namespace

// Read and write, others may only read, opened or created: the system's
// share modes keep every other writer out while the handle is open. The
// read-only form lets others read and write, so that it succeeds beside a
// writer.
OpenResult open_file(std::string_view name, OpenMode mode) {
    if (name.empty()) return failed(OpenFailure::not_found, ERROR_PATH_NOT_FOUND);
    if (name.find('\0') != std::string_view::npos) return failed(OpenFailure::invalid_name, ERROR_INVALID_NAME);
    char path[4096];
    if (name.size() >= sizeof path) return failed(OpenFailure::invalid_name, ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';
    HANDLE handle;
    if (mode == OpenMode::read_only) {
        handle = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        handle = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        return failed(open_failure_of(code), code);
    }
    return opened(handle);
}

// The devices are opened by their names ("NUL", "COM1", "LPT1", "PRN"),
// which the system resolves in every directory. A device the system does
// not know, or cannot find, is no such device.
OpenResult open_device(const std::string& device_name) {
    HANDLE handle = ::CreateFileA(device_name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        OpenFailure failure = open_failure_of(code);
        if (failure == OpenFailure::not_found || failure == OpenFailure::invalid_name) failure = OpenFailure::no_device;
        return failed(failure, code);
    }
    return opened(handle);
}

// GetFullPathNameA works on the text alone: nothing need exist.
std::size_t absolute_path(std::string_view name, char* buffer, std::size_t capacity) {
    char typed[4096];
    if (name.empty() || name.size() >= sizeof typed || capacity < 2) return 0;
    std::memcpy(typed, name.data(), name.size());
    typed[name.size()] = '\0';
    DWORD length = ::GetFullPathNameA(typed, static_cast<DWORD>(capacity), buffer, nullptr);
    if (length == 0 || length >= capacity) return 0;  // the size asked for counts the NUL
    return length;
}

std::string absolute_path(const std::string& name) {
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        DWORD length = ::GetFullPathNameA(name.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0) return {};
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

// The system resolves "." and ".." in the name as text when it opens it.
std::size_t opening_path(std::string_view name, char* buffer, std::size_t capacity) {
    if (name.empty() || name.size() >= capacity) return 0;
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    return name.size();
}

}  // namespace platform
