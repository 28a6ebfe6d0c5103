// The system's texts for its error codes.
#include <string.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

std::optional<std::string> system_error_text(int code) {
    // strerrorname_np knows exactly the codes the system has a text for;
    // strerror_r would make up "Unknown error N" for the others.
    if (::strerrorname_np(code) == nullptr) return std::nullopt;
    char buffer[256];
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    std::string line = text;
    line += "\r\n";
    return line;
}

}  // namespace platform
