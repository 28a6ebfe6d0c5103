// Outputs: where the bytes for a name go (a standard handle of this
// process, a device or pipe, or a temporary file moved into place), which
// names are one file, and what the end of the process does with a temporary
// file.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/win32/process_end.h"

namespace platform {

namespace {

int last_error() { return static_cast<int>(::GetLastError()); }

// ---- the temporary files of the open outputs --------------------------------

// One entry per temporary file, for the end of the process: fixed storage,
// set up before the state says what to do with it (see posix/).
enum EntryState : int { unused, being_set_up, remove_at_end, rename_at_end };
// Names as the system takes them beyond MAX_PATH: "\\?\" and a full path.
constexpr std::size_t longest_name = 4096;
struct TemporaryEntry {
    std::atomic<int> state{unused};
    char temporary[longest_name];
    char final_name[longest_name];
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

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a name leads to, opened without access, links followed.
HANDLE probe(const std::string& name) {
    return ::CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The final path of an open file: where a symbolic link leads, so that the
// file it names is replaced and the link stays.
std::string final_path(HANDLE handle, const std::string& otherwise) {
    char buffer[longest_name];
    const DWORD length = ::GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof buffer) return otherwise;
    return std::string(buffer, length);
}

// The temporary file's name: a dot, "rrc", the process id and a counter in
// base 36 (digits and lower-case letters, since names ignore case here): at
// most 19 bytes, so that a final name of 255 bytes leaves room beside it.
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
    return directory + ".rrc" + base36(::GetCurrentProcessId()) + "." + base36(counter);
}

HANDLE create_temporary(const std::string& final_name, DWORD attributes, int* entry_index, int* code) {
    static std::atomic<unsigned> counter{0};
    *code = 0;
    if (final_name.size() >= longest_name) {
        *code = ERROR_FILENAME_EXCED_RANGE;
        return INVALID_HANDLE_VALUE;
    }
    const int index = claim_entry();
    if (index < 0) {
        *code = ERROR_TOO_MANY_OPEN_FILES;
        return INVALID_HANDLE_VALUE;
    }
    TemporaryEntry& entry = entries[index];
    std::memcpy(entry.final_name, final_name.c_str(), final_name.size() + 1);
    const std::string directory = directory_of(final_name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporary_name(directory, counter.fetch_add(1));
        if (temporary.size() >= longest_name) {
            *code = ERROR_FILENAME_EXCED_RANGE;
            break;
        }
        std::memcpy(entry.temporary, temporary.c_str(), temporary.size() + 1);
        enter_record_gate();
        HANDLE handle =
            ::CreateFileA(entry.temporary, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr);
        *code = handle == INVALID_HANDLE_VALUE ? last_error() : 0;
        if (handle != INVALID_HANDLE_VALUE) entry.state.store(remove_at_end);
        leave_record_gate();
        if (handle != INVALID_HANDLE_VALUE) {
            *entry_index = index;
            return handle;
        }
        if (*code != ERROR_FILE_EXISTS && *code != ERROR_ALREADY_EXISTS) break;
    }
    entry.state.store(unused);
    return INVALID_HANDLE_VALUE;
}

// The attributes a replaced file keeps; read-only is not among them, since
// a read-only file cannot be replaced at all.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// ---- which file a name is ---------------------------------------------------

struct Identity {
    bool found = false;
    bool exists = false;
    bool character_device = false;
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
    std::string last_name;  // upper-cased: names that differ in case alone are one
    std::string text;
};

bool identify(HANDLE handle, Identity* identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(handle, &information)) return false;
    identity->volume = information.dwVolumeSerialNumber;
    identity->index_high = information.nFileIndexHigh;
    identity->index_low = information.nFileIndexLow;
    return true;
}

Identity identity_of(const std::string& name) {
    Identity identity;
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

// The standard output or error handle when it writes to the very file
// `file` is open on, or nothing.
HANDLE standard_handle_on(HANDLE file) {
    Identity target;
    if (!identify(file, &target)) return nullptr;
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE standard = ::GetStdHandle(which);
        if (standard == nullptr || standard == INVALID_HANDLE_VALUE) continue;
        if (started_without(reinterpret_cast<Handle>(standard)) || ::GetFileType(standard) != FILE_TYPE_DISK) continue;
        Identity own;
        if (identify(standard, &own) && own.volume == target.volume && own.index_high == target.index_high &&
            own.index_low == target.index_low)
            return standard;
    }
    return nullptr;
}

int close_handle(Handle handle) {
    return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) ? 0 : last_error();
}

}  // namespace

// ---- outputs ------------------------------------------------------------------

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
    HANDLE temporary = create_temporary(final_name, attributes, &output->temporary, &code);
    if (temporary == INVALID_HANDLE_VALUE) return code;
    output->handle = reinterpret_cast<Handle>(temporary);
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
    if (output->route != OutputRoute::handle && output->handle != no_handle) (void)close_handle(output->handle);
    output->handle = no_handle;
    if (output->temporary < 0) return;
    TemporaryEntry& entry = entries[output->temporary];
    enter_record_gate();
    ::DeleteFileA(entry.temporary);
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
        HANDLE handle = reinterpret_cast<HANDLE>(output.handle);
        int code = output.route == OutputRoute::whole_file && !::FlushFileBuffers(handle) ? last_error() : 0;
        const int closed = close_handle(output.handle);
        output.handle = no_handle;
        if (code == 0) code = closed;
        if (code != 0) return fail(i, code, false);
    }
    enter_record_gate();
    for (std::size_t i = 0; i < count; ++i) {
        Output& output = outputs[i];
        if (output.temporary < 0) continue;
        TemporaryEntry& entry = entries[output.temporary];
        if (!::MoveFileExA(entry.temporary, entry.final_name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            failure = {last_error(), i, true};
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
            ::DeleteFileA(entry.temporary);
        } else if (state == rename_at_end) {
            // The handle is still open, without sharing: moving the file
            // needs no access to its content.
            ::MoveFileExA(entry.temporary, entry.final_name, MOVEFILE_REPLACE_EXISTING);
        } else if (state == being_set_up) {
            entry.state.store(state);
        }
    }
}

bool same_output_file(const std::string& a, const std::string& b) {
    const Identity first = identity_of(a);
    const Identity second = identity_of(b);
    if (first.character_device && second.character_device) return false;
    if (first.found != second.found) return false;
    if (!first.found || !first.text.empty() || !second.text.empty()) return first.text == second.text;
    return first.exists == second.exists && first.volume == second.volume && first.index_high == second.index_high &&
           first.index_low == second.index_low && first.last_name == second.last_name;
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
