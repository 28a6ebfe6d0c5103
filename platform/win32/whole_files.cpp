// Outputs on Win32: where the bytes for a name go (a standard handle of
// this process, a device or pipe, or a temporary file moved into place),
// and the system's steps of the protocol in outputs.cpp.
#include <windows.h>

#include <string>

#include "platform/output_files.h"
#include "platform/platform.h"

namespace platform {

namespace {

int last_error() { return static_cast<int>(::GetLastError()); }

// The name to hand to the system: as given when it is short, else its full
// path behind "\\?\", where the length of a path is not held to MAX_PATH
// (a name of 255 bytes in a deep directory).
std::string system_name(const std::string& name) {
    if (name.size() < MAX_PATH - 20) {
        const std::string full = absolute_path(name);
        if (!full.empty() && full.size() < MAX_PATH - 20) return name;
    }
    std::string full = absolute_path(name);
    if (full.empty() || full.rfind("\\\\", 0) == 0) return name;  // a network or device name: as given
    for (char& c : full)
        if (c == '/') c = '\\';
    return "\\\\?\\" + full;
}

// The file a name leads to, opened without access, links followed.
HANDLE probe(const std::string& name) {
    return ::CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The final path of an open file: where a symbolic link leads, so that the
// file it names is replaced and the link stays.
std::string final_path(HANDLE handle, const std::string& otherwise) {
    char buffer[longest_output_name];
    const DWORD length = ::GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof buffer) return otherwise;
    return std::string(buffer, length);
}

// The attributes a replaced file keeps; read-only is not among them, since
// a read-only file cannot be replaced at all.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// ---- which file a name is ---------------------------------------------------

bool identify(HANDLE handle, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(handle, &information)) return false;
    identity->device = information.dwVolumeSerialNumber;
    identity->node = std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
    return true;
}

// The standard output or error handle when it writes to the very file
// `file` is open on, or nothing.
HANDLE standard_handle_on(HANDLE file) {
    FileIdentity target;
    if (!identify(file, &target)) return nullptr;
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE standard = ::GetStdHandle(which);
        if (standard == nullptr || standard == INVALID_HANDLE_VALUE) continue;
        if (started_without(reinterpret_cast<Handle>(standard)) || ::GetFileType(standard) != FILE_TYPE_DISK) continue;
        FileIdentity own;
        if (identify(standard, &own) && own.device == target.device && own.node == target.node) return standard;
    }
    return nullptr;
}

}  // namespace

// ---- the system's steps of the outputs (output_files.h) ---------------------

const int name_too_long_error = ERROR_FILENAME_EXCED_RANGE;
const int too_many_outputs_error = ERROR_TOO_MANY_OPEN_FILES;
const char path_separators[] = "/\\:";

unsigned long process_id() { return ::GetCurrentProcessId(); }

Handle create_new_file(const char* name, std::uint32_t attributes, int* code, bool* taken) {
    const HANDLE handle =
        ::CreateFileA(name, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr);
    *code = handle == INVALID_HANDLE_VALUE ? last_error() : 0;
    *taken = *code == ERROR_FILE_EXISTS || *code == ERROR_ALREADY_EXISTS;
    return handle == INVALID_HANDLE_VALUE ? no_handle : reinterpret_cast<Handle>(handle);
}

int flush_to_disk(Handle handle) { return ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) ? 0 : last_error(); }

int close_output_handle(Handle handle) { return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) ? 0 : last_error(); }

// Written through: the function returns once the move is on the disk.
int rename_replacing(const char* from, const char* to) {
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : last_error();
}

void remove_file(const char* name) { ::DeleteFileA(name); }

FileIdentity identity_of(const std::string& name) {
    FileIdentity identity;
    const std::string path = system_name(name);
    HANDLE file = probe(path);
    if (file != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(file);
        identity.character_device = type == FILE_TYPE_CHAR;
        identity.found = identity.exists = type != FILE_TYPE_DISK || identify(file, &identity);
        if (type != FILE_TYPE_DISK) identity.text = absolute_path(name);
        ::CloseHandle(file);
        if (identity.found) return identity;
    }
    const std::string directory = directory_of(path);
    // Upper-cased: names that differ in case alone are one.
    identity.last_name = path.substr(directory.size());
    for (char& c : identity.last_name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!identity.last_name.empty()) {
        HANDLE folder = probe(directory.empty() ? "." : directory);
        if (folder != INVALID_HANDLE_VALUE) {
            identity.found = identify(folder, &identity);
            ::CloseHandle(folder);
            if (identity.found) return identity;
        }
    }
    identity.text = absolute_path(name);
    return identity;
}

// ---- opening an output by its route -----------------------------------------

int open_output(const std::string& name, Output* output) {
    *output = Output{};
    if (name.empty()) return ERROR_PATH_NOT_FOUND;
    if (name.find('\0') != std::string::npos) return ERROR_INVALID_NAME;
    const std::string path = system_name(name);
    std::string final_name = path;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    // What the name is, asked without any access to it.
    HANDLE file = probe(path);
    if (file != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(file);
        if (type == FILE_TYPE_DISK) {
            if (HANDLE standard = standard_handle_on(file)) {
                ::CloseHandle(file);
                output->handle = reinterpret_cast<Handle>(standard);
                output->route = OutputRoute::handle;
                return 0;
            }
            BY_HANDLE_FILE_INFORMATION information;
            if (::GetFileInformationByHandle(file, &information)) {
                if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    ::CloseHandle(file);
                    return ERROR_ACCESS_DENIED;
                }
                attributes = information.dwFileAttributes & kept_attributes;
                if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
            }
            final_name = final_path(file, path);
            ::CloseHandle(file);
        } else {
            ::CloseHandle(file);
            HANDLE stream = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (stream == INVALID_HANDLE_VALUE) return last_error();
            output->handle = reinterpret_cast<Handle>(stream);
            output->route = OutputRoute::stream;
            return 0;
        }
    }
    int code = 0;
    output->handle = create_temporary(final_name, attributes, &output->temporary, &code);
    if (output->handle == no_handle) return code;
    output->route = OutputRoute::whole_file;
    return 0;
}

}  // namespace platform
