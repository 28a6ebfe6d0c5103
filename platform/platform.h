// The operating-system services the program needs, and nothing else.
// textio/ reaches the system only through this interface; each system has
// its implementation in a subfolder of its own, and what is the same on
// every system lies beside this file. posix/ is the Linux one: it
// is POSIX where POSIX suffices, and uses Linux and glibc calls where they
// serve better (the per-thread handle table, unshare; the null stand-in,
// memfd_create; the raw write and the early signal hold, syscall and the
// x86-64 entry; strerrordesc_np, pthread_getattr_np). win32/ is the Windows
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// The width in columns of the console that a handle writes to; 0 when it
// is not a console or the system does not say.
int console_columns(Handle handle);

// ---- start of the process --------------------------------------------------

// The first call of main. The signals the program reports are held back
// before it (POSIX: at the process's entry, process_entry.cpp, linked into
// each program), and begin_process holds them on Win32:
// - the console control events are held back (not lost) until
//   install_console_event_handler takes them, so that an event during
//   start-up is reported like any other;
// - fault signals sent by another process are held back the same way until
//   install_exception_handler (a real fault before then still ends the
//   process as the system does).
// Then:
// - a standard input, output or error handle that the process was started
//   without is connected to the null device (or, where that cannot be
//   opened, to a stand-in that acts as it: the end of input, writes that
//   vanish), so that no file the program opens can take its place and
//   receive another stream's bytes;
// - a write to a pipe without a reader, or beyond the process's file-size
//   limit, fails with an error code (see write) instead of ending the
//   process;
// - the signals that end the process without a report (SIGTERM, SIGUSR1
//   and their kind) still end it so, but never in the middle of a record
//   (see enter_record_gate), and only once the outputs still open are
//   settled as exit_process settles them.
// Takes no heap memory. A second call does nothing more.
void begin_process();

// The record gate, around each piece of output that must reach its file
// whole (a record and what completes it, a write, the renames of a set of
// files). Each end of the process closes it, exit_process and, on POSIX, a
// signal that would end the process: no piece begins after that, and the
// end waits for those under way, for about a second at most when one
// cannot finish (a write blocked for good); a signal then ends the process
// as itself. The pieces of one thread nest: an inner one passes with the
// outermost. Memory flags only: no system call.
void enter_record_gate();
void leave_record_gate();

// ---- reading ---------------------------------------------------------------
// A handle inherited in non-blocking mode is waited on until it has data
// (or can take more, for writing): "would block" is never a failure.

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

// Writes all of the bytes: one system write, continued with the bytes still
// missing when the system takes fewer (the caller keeps pieces at or below
// the block size). When it fails and `written` is given, *written is the
// number of bytes that reached the handle before the failure (0 to size-1);
// on success it is size. A pipe whose reader has gone gives EPIPE (Win32:
// the system's broken-pipe code), a disk that is full or a file at the
// process's size limit the system's code for that, never the end of the
// process.
int write(Handle handle, const void* data, std::size_t size, std::size_t* written = nullptr);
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
//
// A named pipe (FIFO) opened with read_write_deny_writers is opened for
// writing only, as a shell's ">" does: the open waits until a reader has it
// open, and a write after the last reader has gone fails (broken pipe). It
// is a pipe, not a disk file (handle_kind).
// Takes no heap memory; a path of 4096 bytes or more is too long.
OpenResult open_file(std::string_view path, OpenMode mode);

// Devices named by the program's device table: "NUL", "PRN", "COM1".."COM4",
// "LPT1".."LPT4". Opened for reading and writing; no_device where this system
// has no such device.
OpenResult open_device(const std::string& device_name);

// The absolute form of a name relative to the current working directory,
// formed lexically (no file need exist). Empty when the name is empty or the
// working directory cannot be had.
std::string absolute_path(const std::string& name);
// The same into a caller's buffer, ended by a NUL: its length, or 0 when
// the name is empty, the working directory cannot be had or the form does
// not fit in capacity - 1 bytes. Takes no heap memory.
std::size_t absolute_path(std::string_view name, char* buffer, std::size_t capacity);
// The name to open for the file that absolute_path shows: "." and ".."
// resolved as text, as the system resolves them on Win32, where the name is
// left as it is. On POSIX a relative name stays relative (a ".." that goes
// above it is kept, for the system to resolve from the working directory,
// as getcwd names it), so that "link/../x.txt" opens "x.txt" here even when
// "link" leads elsewhere. Into a caller's buffer, ended by a NUL: its length,
// or 0 when the name is empty or does not fit. Takes no heap memory.
std::size_t opening_path(std::string_view name, char* buffer, std::size_t capacity);

// The system's text for an error code, ending with its own line break (CR LF);
// nothing when the system has no text for the code.
std::optional<std::string> system_error_text(int code);
// The same into a caller's buffer, cut to capacity - 1 bytes and ended by a
// NUL; returns the length, 0 when the system has no text for the code. Takes
// no heap memory and no lock, so a fault or event report can use it.
std::size_t system_error_text(int code, char* buffer, std::size_t capacity);

// ---- outputs: files written whole, streams written in place --------------

// Where the bytes for a name given as an output go, found when it is opened:
enum class OutputRoute {
    // A handle this process has open for writing on the very file the name
    // leads to (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or the file's own
    // name): written through that handle, at its position and in its append
    // mode, never reopened, shortened or replaced; so a shell's ">>" appends.
    handle,
    // A FIFO or a device: opened for writing and written in place, as a
    // shell's ">" does.
    stream,
    // A regular file or a name not yet taken: a new temporary file beside
    // it, renamed into place by finish_outputs, so that the name holds the
    // old file whole until then. A symbolic link keeps its link and the file
    // it leads to is replaced. The replaced file's permission bits are kept,
    // and its owner and group where the process may set them (Win32: its
    // attributes); a new name gets those of a created file.
    whole_file
};

// An output opened by open_output, until finish_outputs or abandon_output.
struct Output {
    Handle handle = no_handle;
    OutputRoute route = OutputRoute::whole_file;
    int temporary = -1;  // the entry of its temporary file (whole_file)
};

// Opens the output that `name` leads to (see OutputRoute). Returns 0 or the
// system error code; a standard handle the process was started without
// (begin_process) counts as closed when named (/dev/stdout).
int open_output(const std::string& name, Output* output);

// Writes all of the bytes to the output, as write does, but whole: the end
// of the process (a signal, a console event, exit_process) waits for it. A
// failed write leaves the temporary file to be removed by that end.
int write_output(Output* output, const void* data, std::size_t size);

// From now on an end of the process (a terminating signal, a console event)
// renames the temporary file into place instead of removing it, so that
// the name holds what was written so far. Until the next failed write.
void keep_output_when_ended(Output* output);

// How finish_outputs failed: code 0 for success; otherwise the system error
// code, the index of the output, and whether it failed while renaming, when
// the whole files before it already have their new content.
struct OutputsFailure {
    int code = 0;
    std::size_t index = 0;
    bool renaming = false;
};

// Makes a set of outputs final, together: each temporary file's bytes are
// flushed to the disk and it is closed, a stream is closed (a handle stays
// open); only when all of that has succeeded are the temporary files
// renamed into place, one after the other, with the end of the process held
// back meanwhile. After a failure every temporary file left is removed.
OutputsFailure finish_outputs(Output* outputs, std::size_t count);

// Closes an output that is not to be finished: its temporary file is
// removed and the old file stays as it was.
void abandon_output(Output* output);

// Whether two names given as outputs of one run lead to the same file by
// any route (a symbolic link, a hard link, "..", a bind mount): the same
// file where it exists (device and inode; Win32 volume serial number and
// file index), else the same directory and the same last name component.
// Names of which not even the directory can be found are compared as text
// (absolute_path). One character device (the null device, a terminal) is
// never counted twice: it keeps nothing that one could replace for another.
bool same_output_file(const std::string& a, const std::string& b);

// An output written at once: open_output, write_output and finish_outputs.
int write_whole_file(const std::string& path, const void* data, std::size_t size);

// Whether the process was started without this standard handle, which
// begin_process then connected to the null device.
bool started_without(Handle standard_handle);
// The system's error code for a handle that is not open (EBADF), which
// names the failure of such a stream.
int bad_handle_error();

// ---- floating point --------------------------------------------------------

// Flush-to-zero and denormals-are-zero, every exception masked.
void set_floating_point_mode();
void clear_floating_point_status();

// ---- console control events ------------------------------------------------

// 0 control-C, 1 control-BREAK, 2 window-CLOSE. The handler runs on a thread
// of its own while the program's thread goes on; it is not expected to
// return (it ends the process). Events held back since begin_process are
// handed to it once it is installed. The thread is started with a stack
// sized for the handler's report; when it cannot be started, the handler
// is called on the program's thread instead, interrupting it wherever it is
// (so the handler must then take no heap memory and no lock that the
// program's thread may hold).
enum ConsoleEvent : int { control_c = 0, control_break = 1, window_close = 2 };
using ConsoleEventHandler = void (*)(int event);
void install_console_event_handler(ConsoleEventHandler handler);

// Whether a console control event has been raised, for a console read from
// `input` that failed or found the end of its input. When `input` is a
// console that has gone away (a closed terminal or window), the system
// raises the window-CLOSE event at about the same moment, and this waits a
// short while (a quarter of a second) for it. True means the handler has
// the event or is about to have it, and will end the process: the read's
// failure is then the event's doing, not a failure of its own. Only
// meaningful after install_console_event_handler.
bool console_event_raised(Handle input);

// ---- threads of the program's own work -------------------------------------

// A thread running body(argument); the record stays with the caller until
// join_thread.
struct Thread {
    std::uintptr_t native = 0;
    void (*body)(void*) = nullptr;
    void* argument = nullptr;
    bool started = false;
    void* stack = nullptr;         // start_thread_on_own_stack's, with its size
    std::size_t stack_bytes = 0;
};
// Starts the thread with the system's default stack. Never throws: false
// when the system cannot start one (no memory for its stack, a limit on
// processes), and the caller does the work itself.
bool start_thread(Thread* thread, void (*body)(void*), void* argument);
// As start_thread, with a stack of the same size that join_thread gives
// back to the system at once. The system's threads keep an ended thread's
// stack for a later one (glibc up to 40 MiB of them), still counted against
// a limit on the address space: for a thread that a program under a tight
// limit joins early, to make room. Windows frees a thread's stack when it
// ends: there it is start_thread.
bool start_thread_on_own_stack(Thread* thread, void (*body)(void*), void* argument);
// Waits for a started thread's body to end; nothing for one that never
// started.
void join_thread(Thread* thread);

// Gives the calling thread a table of open handles of its own: a copy, in
// which every handle open now names the same open file. Threads that share
// the old table keep it. From then on a handle this thread opens is its
// own, and one it closes stays open in the old table, for the other
// threads, until the process ends. Worth it for a thread that writes many
// records through handles it already holds: while threads share one table,
// the system takes and drops a reference to the file and its position lock
// on every call (POSIX). Where handles belong to the process (Windows) it
// does nothing; a failure leaves the table shared. Either way nothing else
// changes.
void keep_handles_to_this_thread();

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
// Installs the handler first, then prepares the stack walk (on a stack of
// its own, so that a small stack limit cannot make the preparation fail),
// then lets fault signals held back since begin_process through.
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
// Ends the process with the status, through the record gate (see
// enter_record_gate): the pieces under way on other threads are let finish
// first, and one that would start after this call never begins. A POSIX
// signal that closed the gate before this call ends the process as itself.
// Then the outputs still open are settled: a temporary file
// is removed, or renamed into place where keep_output_when_ended says so.
[[noreturn]] void exit_process(int status);

}  // namespace platform
