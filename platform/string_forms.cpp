// The std::string forms of the services that write into a caller's buffer,
// the same on every system.
#include <string>

#include "platform/platform.h"

namespace platform {

// A system's message text is a sentence or two: 1,024 bytes hold any.
std::optional<std::string> system_error_text(int code) {
    char buffer[1024];
    const std::size_t length = system_error_text(code, buffer, sizeof buffer);
    if (length == 0) return std::nullopt;
    return std::string(buffer, length);
}

// A file name has at most 255 bytes.
std::string image_name_of(std::uintptr_t pc) {
    char buffer[256];
    const std::size_t length = image_name_of(pc, buffer, sizeof buffer);
    return std::string(buffer, length);
}

}  // namespace platform
