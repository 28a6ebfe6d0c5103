// The operating-system services the program needs, and nothing else.
// textio/ and design/ reach the system only through this interface; each
// system has its implementation in a subfolder of its own (posix/ here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A system handle. On POSIX a file descriptor; on Win32 it would hold a HANDLE.
using Handle = std::intptr_t;
inline constexpr Handle no_handle = -1;

// What a handle is connected to: a terminal is the console, a regular file is
// a disk file, anything else (pipe, socket, character device) a pipe.
enum class HandleKind { console, disk_file, pipe };

Handle standard_input();
Handle standard_output();
Handle standard_error();
HandleKind handle_kind(Handle handle);

// ---- reading ---------------------------------------------------------------

enum class ReadStatus {
    ok,           // count bytes read (0 means end of input)
    end_of_file,  // the system reported the handle at its end
    broken_pipe,  // the writing end of the pipe went away
    aborted,      // interrupted (control-C during the read)
    failed        // any other failure; system_error holds the code
};
struct ReadResult {
    ReadStatus status;
    std::size_t count;
    int system_error;
};
ReadResult read(Handle handle, void* buffer, std::size_t size);

// ---- writing and positioning (each returns 0 or the system error code) -----

// Writes all of the bytes with one system write (the caller keeps pieces at
// or below the block size).
int write(Handle handle, const void* data, std::size_t size);
int seek_relative(Handle handle, std::int64_t offset);
// Sets the end of the file at the current file position.
int set_end_of_file(Handle handle);
int close(Handle handle);

// ---- opening ---------------------------------------------------------------

enum class OpenMode {
    // Read and write, create when missing, never shorten; while the handle is
    // open no other opener (this process or another) may write the file.
    read_write_deny_writers,
    // Read only; tolerates a writer elsewhere.
    read_only
};
enum class OpenFailure {
    none,
    not_found,          // no such file or directory on the path (also the empty name)
    invalid_name,       // a name the file system cannot take, or too long
    exists,             // the file exists and a new one was required
    access_denied,      // permission, read-only medium, a directory
    sharing_violation,  // another opener has it open for writing
    no_device,          // no such drive or device
    other               // everything else; system_error holds the code
};
struct OpenResult {
    Handle handle;
    OpenFailure failure;
    int system_error;
};
OpenResult open_file(const std::string& path, OpenMode mode);

// Devices named by the program's device table: "NUL", "PRN", "COM1".."COM4",
// "LPT1".."LPT4". Opened for reading and writing; no_device where this system
// has no such device.
OpenResult open_device(const std::string& device_name);

// The absolute form of a name relative to the current working directory,
// formed lexically (no file need exist). Empty when the name is empty or the
// working directory cannot be had.
std::string absolute_path(const std::string& name);

// The system's text for an error code, ending with its own line break (CR LF);
// nothing when the system has no text for the code.
std::optional<std::string> system_error_text(int code);

// ---- floating point --------------------------------------------------------

// Flush-to-zero and denormals-are-zero, every exception masked.
void set_floating_point_mode();
void clear_floating_point_status();

// ---- console control events ------------------------------------------------

// 0 control-C, 1 control-BREAK, 2 window-CLOSE. The handler runs on a thread
// of its own while the program's thread goes on.
enum ConsoleEvent : int { control_c = 0, control_break = 1, window_close = 2 };
using ConsoleEventHandler = void (*)(int event);
void install_console_event_handler(ConsoleEventHandler handler);

// ---- processor exceptions and the call stack -------------------------------

enum class ExceptionKind {
    access_violation,
    stack_overflow,
    illegal_instruction,
    privileged_instruction,
    datatype_misalignment,
    in_page_error,
    int_divide_by_zero,
    int_overflow,
    float_divide_by_zero,
    float_overflow,
    float_underflow,
    float_inexact,
    float_invalid,
    unknown
};
// The processor context of a fault, opaque to callers.
struct FaultContext;
// Runs on the faulting thread (on an alternate stack); must not return.
using ExceptionHandler = void (*)(ExceptionKind kind, const FaultContext* context);
void install_exception_handler(ExceptionHandler handler);

// Program counters of the call stack, innermost first: from the caller of
// this function, or from the faulting instruction when a context is given.
// Returns the number stored (at most capacity), or -1 when the stack walk
// cannot be set up.
int capture_stack(const FaultContext* context, std::uintptr_t* pcs, int capacity);

// File name with extension, without directory, of the executable or library
// holding an address; empty when unknown.
std::string image_name_of(std::uintptr_t pc);
// The same into a caller's buffer, cut to capacity - 1 characters and ended
// by a NUL; returns the length. Takes no memory from the heap, so a fault
// report can use it.
std::size_t image_name_of(std::uintptr_t pc, char* buffer, std::size_t capacity);

// ---- process ----------------------------------------------------------------

void yield_processor();
[[noreturn]] void exit_process(int status);

}  // namespace platform
