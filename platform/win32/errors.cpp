// The system's texts for its error codes.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

// FormatMessageA from the system's message table, in the user's language.
// The system's texts end with CR LF; one that does not gets it.
std::optional<std::string> system_error_text(int code) {
    char buffer[1024];
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                    static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
    if (length == 0) return std::nullopt;
    std::string line(buffer, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    line += "\r\n";
    return line;
}

}  // namespace platform
