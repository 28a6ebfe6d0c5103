#include "design/export/shortest.h"

#include <charconv>

namespace design::exports {

std::string shortest(double value) {
    // The longest shortest form: sign, 17 digits, point, "e-308": 25 bytes;
    // fixed notation is only chosen when no longer than scientific.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string shortest_c_double(double value) {
    std::string text = shortest(value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace design::exports
