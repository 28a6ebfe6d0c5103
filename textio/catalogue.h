// The message catalogue: number, severity and printf-style template of every
// message the layer can report, and the prefix of a diagnostic line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace textio {

enum Severity : std::int32_t { severity_none = 0, severity_info = 1, severity_warning = 2, severity_error = 3,
                               severity_severe = 4 };

struct CatalogueEntry {
    std::int32_t number;
    std::int32_t severity;
    const char* text;  // "%d" the unit number, "%s" a text, "%i" a number
};

// Message numbers the layer itself raises.
inline constexpr std::int32_t message_console_event = 200;
inline constexpr std::int32_t message_no_system_text = 504;

// The severe message that reports a processor exception of this kind.
std::int32_t exception_message(platform::ExceptionKind kind);

// The row of a message number; null when the catalogue has none.
const CatalogueEntry* find_message(std::int32_t number);

// Writes the prefix of a diagnostic line of this severity ("quill: severe
// (29): " and the like) into buffer, NUL-ended; returns its length, or the
// length it would have had when the buffer is too small (snprintf rules).
int format_prefix(char* buffer, std::size_t size, std::int32_t severity, std::int32_t number);

}  // namespace textio
