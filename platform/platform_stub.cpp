// Placeholder until the POSIX layer lands.
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"

namespace platform {
// Passes reads, writes, closes and process exit to the system, using handles as plain descriptor
// numbers; the other calls give fixed answers, so opens fail and handlers are dropped.
Handle standard_input() { return 0; }
Handle standard_output() { return 1; }
Handle standard_error() { return 2; }
HandleKind handle_kind(Handle) { return HandleKind::pipe; }
ReadResult read(Handle h, void* b, std::size_t n) {
    ssize_t got = ::read(static_cast<int>(h), b, n);
    // Only a negative return is a failure, reported as 5 whatever errno holds; end of input is ok
    // with a count of 0.
    if (got < 0) return {ReadStatus::failed, 0, 5};
    return {ReadStatus::ok, static_cast<std::size_t>(got), 0};
}
// A short write counts as failed: 3 of 8 bytes written gives 5, just as -1 does.
int write(Handle h, const void* d, std::size_t n) { return ::write(static_cast<int>(h), d, n) == static_cast<ssize_t>(n) ? 0 : 5; }
int seek_relative(Handle, std::int64_t) { return 0; }
int set_end_of_file(Handle) { return 0; }
int close(Handle h) { return ::close(static_cast<int>(h)); }
OpenResult open_file(const std::string&, OpenMode) { return {no_handle, OpenFailure::other, 5}; }
OpenResult open_device(const std::string&) { return {no_handle, OpenFailure::no_device, 0}; }
std::string absolute_path(const std::string& name) { return name; }
std::optional<std::string> system_error_text(int) { return std::nullopt; }
void set_floating_point_mode() {}
void clear_floating_point_status() {}
void install_console_event_handler(ConsoleEventHandler) {}
void install_exception_handler(ExceptionHandler) {}
int capture_stack(const FaultContext*, std::uintptr_t*, int) { return -1; }
std::string image_name_of(std::uintptr_t) { return {}; }
void yield_processor() {}
// _Exit runs no atexit handlers or static destructors.
void exit_process(int status) { std::_Exit(status); }
}  // namespace platform
