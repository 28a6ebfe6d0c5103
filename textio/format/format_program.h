// Format programs: the fixed layouts of formatted records.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace textio {

// The kind codes are those of the stored form of a format program.
enum class FormatKind : std::uint8_t {
    begin = 0x36,
    end = 0x37,
    literal = 0x1C,
    a = 0x48,           // A: a text at its own length
    no_advance = 0x45,  // $: the record gets no terminator
    aw = 0x1D,          // Aw
    iw = 0x24,          // Iw
    ew = 0x1F           // Ew.d
};

struct FormatEntry {
    FormatKind kind;
    std::int32_t repeat = 0;
    std::int32_t width = 0;
    std::int32_t digits = 0;
    std::string_view text;  // literal
};

using FormatProgram = std::span<const FormatEntry>;

// begin, A, $, end: a prompt that leaves the cursor behind it.
extern const FormatProgram prompt_format;
// begin, "      g[", I3, "][", I3, "] = ", E15.6, ";", end.
extern const FormatProgram coefficient_format;

}  // namespace textio
