// The digits come from std::to_chars in its shortest scientific form (the
// round-trip guarantee of the standard); only the layout is ours.
#include "design/shortest_decimal.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace design {

std::string shortest_decimal(double value) {
    // "-d.dddddddddddddddde-308": a sign, 17 digits, a point, an exponent of
    // at most a sign and three digits; 32 bytes are ample.
    char text[32];
    const auto converted = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    std::string_view scientific(text, static_cast<std::size_t>(converted.ptr - text));

    std::string out;
    if (scientific.front() == '-') {
        out.push_back('-');
        scientific.remove_prefix(1);
    }
    const std::size_t e_at = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e_at))
        if (c != '.') digits.push_back(c);
    const int exponent = std::atoi(std::string(scientific.substr(e_at + 1)).c_str());

    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const std::size_t integer_digits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integer_digits) {
                out += digits;
                out.append(integer_digits - digits.size(), '0');
                out += ".0";
            } else {
                out += digits.substr(0, integer_digits);
                out.push_back('.');
                out += digits.substr(integer_digits);
            }
        }
        return out;
    }
    out.push_back(digits.front());
    if (digits.size() > 1) {
        out.push_back('.');
        out += digits.substr(1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out.push_back('0');
    out += std::to_string(magnitude);
    return out;
}

}  // namespace design
