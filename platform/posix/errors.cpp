// The system's texts for its error codes.
#include <string.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace platform {

// strerrordesc_np knows exactly the codes the system has a text for (it
// gives null for the others, where strerror_r would make up "Unknown error
// N"), and reads a constant table: no locale, no lock, no heap.
std::size_t system_error_text(int code, char* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    const char* text = ::strerrordesc_np(code);
    if (text == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t length = std::min(std::strlen(text), capacity - 1);
    std::memcpy(buffer, text, length);
    std::size_t ending = std::min<std::size_t>(2, capacity - 1 - length);
    std::memcpy(buffer + length, "\r\n", ending);
    length += ending;
    buffer[length] = '\0';
    return length;
}

}  // namespace platform
