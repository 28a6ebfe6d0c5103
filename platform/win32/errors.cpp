// The system's texts for its error codes.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

// FormatMessageA from the system's message table, in the user's language.
// The system's texts end with CR LF; one that does not gets it.
std::size_t system_error_text(int code, char* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    char text[1024];
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                    static_cast<DWORD>(code), 0, text, sizeof text - 2, nullptr);
    std::size_t used = 0;
    if (length != 0) {
        used = length;
        while (used > 0 && (text[used - 1] == '\n' || text[used - 1] == '\r')) --used;
        text[used++] = '\r';
        text[used++] = '\n';
    }
    if (used > capacity - 1) used = capacity - 1;
    for (std::size_t i = 0; i < used; ++i) buffer[i] = text[i];
    buffer[used] = '\0';
    return used;
}

}  // namespace platform
