// The traceback: a table of the call stack's frames behind a diagnostic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace textio {

inline constexpr char traceback_header[] =
    "Image              PC                Routine            Line        Source             \n";
inline constexpr char traceback_overflow_notice[] = "\nStack trace buffer overflow; further frames not shown.\n";
inline constexpr char traceback_broken_notice[] = "\nStack trace terminated abnormally.\n";

// What is known about one frame. A null routine or source, or a line of 0,
// is shown as "Unknown"; an empty image stays empty.
struct TracebackFrame {
    const char* image;
    std::uintptr_t pc;
    const char* routine;
    std::int64_t line;
    const char* source;
};

// One row of the table, LF-ended, into out; returns its length, or 0 when it
// does not fit in capacity bytes.
std::size_t compose_traceback_row(const TracebackFrame& frame, char* out, std::size_t capacity);

// Appends the table to the first `used` bytes of buffer: the header, one
// row per frame from the innermost outwards (the caller's own frame first,
// or the faulting instruction's when a fault context is given), and a
// notice when the rows do not fit or the stack cannot be walked. Returns the
// new length. Uses no heap memory.
std::size_t append_traceback(char* buffer, std::size_t used, std::size_t capacity,
                             const platform::FaultContext* context);

}  // namespace textio
