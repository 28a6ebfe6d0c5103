// Standard handles, their kinds, reading, writing, positioning and closing of
// handles, and the end of the process.
#include <windows.h>

#include <atomic>
#include <limits>

#include "platform/output_files.h"
#include "platform/platform.h"

namespace platform {

namespace {
HANDLE win_handle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle as_handle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }
int last_error() { return static_cast<int>(::GetLastError()); }

// The record gate (platform.h) and the end of the process: ExitProcess
// stops every other thread at once, and a thread stopped inside a write to
// a disk file leaves a record cut in two. So exit_process closes the gate,
// which holds every record not yet begun, then waits a while (bounded, for
// a write that cannot finish, such as a full pipe nobody reads) for those
// under way. A thread's records nest: only the outermost is counted.
std::atomic<int> records_under_way{0};
std::atomic<bool> gate_closed{false};
thread_local int records_here = 0;
constexpr int longest_wait_ms = 1000;

void wait_for_records_under_way() {
    gate_closed.store(true);
    const int own = records_here != 0 ? 1 : 0;
    for (int waited = 0; waited < longest_wait_ms && records_under_way.load() > own; ++waited) ::Sleep(1);
}
}  // namespace

void enter_record_gate() {
    if (records_here != 0) {
        ++records_here;
        return;
    }
    records_under_way.fetch_add(1);
    records_here = 1;
    if (gate_closed.load()) {
        records_here = 0;
        records_under_way.fetch_sub(1);
        for (;;) ::Sleep(INFINITE);  // the process is ending
    }
}

void leave_record_gate() {
    if (--records_here == 0) records_under_way.fetch_sub(1);
}

Handle standard_input() { return as_handle(::GetStdHandle(STD_INPUT_HANDLE)); }
Handle standard_output() { return as_handle(::GetStdHandle(STD_OUTPUT_HANDLE)); }
Handle standard_error() { return as_handle(::GetStdHandle(STD_ERROR_HANDLE)); }

// A character device with a console mode is the console; NUL and a serial
// port are character devices without one. A disk file is a disk file; a
// pipe, a device and an unknown handle count as a pipe.
HandleKind handle_kind(Handle handle) {
    HANDLE h = win_handle(handle);
    switch (::GetFileType(h)) {
        case FILE_TYPE_DISK:
            return HandleKind::disk_file;
        case FILE_TYPE_CHAR: {
            DWORD mode = 0;
            return ::GetConsoleMode(h, &mode) ? HandleKind::console : HandleKind::pipe;
        }
        default:
            return HandleKind::pipe;
    }
}

// The visible window's width, not the screen buffer's, which may be wider.
int console_columns(Handle handle) {
    if (handle_kind(handle) != HandleKind::console) return 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(win_handle(handle), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// A console read gives one typed line with its CR LF. A read stopped by
// control-C either fails with ERROR_OPERATION_ABORTED or, on a console,
// returns 0 bytes with that code as the last error.
ReadResult read(Handle handle, void* buffer, std::size_t size) {
    DWORD asked = size > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max()
                                                           : static_cast<DWORD>(size);
    DWORD got = 0;
    ::SetLastError(ERROR_SUCCESS);
    if (::ReadFile(win_handle(handle), buffer, asked, &got, nullptr)) {
        if (got == 0 && asked > 0 && ::GetLastError() == ERROR_OPERATION_ABORTED)
            return {ReadStatus::aborted, 0, ERROR_OPERATION_ABORTED};
        return {ReadStatus::ok, got, 0};
    }
    int code = last_error();
    switch (code) {
        case ERROR_HANDLE_EOF:
            return {ReadStatus::end_of_file, 0, code};
        case ERROR_BROKEN_PIPE:
            return {ReadStatus::broken_pipe, 0, code};
        case ERROR_OPERATION_ABORTED:
            return {ReadStatus::aborted, 0, code};
        default:
            return {ReadStatus::failed, 0, code};
    }
}

// One WriteFile per request; a short count is carried on with the bytes
// still missing.
int write(Handle handle, const void* data, std::size_t size, std::size_t* written) {
    const char* next = static_cast<const char*>(data);
    std::size_t left = size;
    int code = 0;
    enter_record_gate();
    while (left > 0) {
        DWORD piece = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD put = 0;
        if (!::WriteFile(win_handle(handle), next, piece, &put, nullptr)) {
            code = last_error();
            break;
        }
        if (put == 0) {  // no progress and no reason: give up rather than spin
            code = ERROR_WRITE_FAULT;
            break;
        }
        next += put;
        left -= put;
    }
    leave_record_gate();
    if (written != nullptr) *written = size - left;
    return code;
}

int seek_relative(Handle handle, std::int64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    if (!::SetFilePointerEx(win_handle(handle), distance, nullptr, FILE_CURRENT)) return last_error();
    return 0;
}

int set_end_of_file(Handle handle) {
    if (!::SetEndOfFile(win_handle(handle))) return last_error();
    return 0;
}

int close(Handle handle) {
    if (!::CloseHandle(win_handle(handle))) return last_error();
    return 0;
}

void yield_processor() { ::SwitchToThread(); }

void exit_process(int status) {
    wait_for_records_under_way();
    settle_open_outputs();
    ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace platform
