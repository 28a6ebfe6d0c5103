// The program's fixed format programs.
#include "textio/format/format_program.h"

namespace textio {
namespace {

constexpr FormatEntry entry(FormatKind kind, std::int32_t repeat = 0, std::int32_t width = 0,
                            std::int32_t digits = 0, std::string_view text = {}) {
    return FormatEntry{kind, repeat, width, digits, text};
}
constexpr FormatEntry literal(std::string_view text) {
    return entry(FormatKind::literal, 0, 0, 0, text);
}

constexpr FormatEntry prompt_entries[] = {
    entry(FormatKind::begin),
    entry(FormatKind::a, 1),
    entry(FormatKind::no_advance),
    entry(FormatKind::end),
};

constexpr FormatEntry coefficient_entries[] = {
    entry(FormatKind::begin),
    literal("      g["),
    entry(FormatKind::iw, 1, 3),
    literal("]["),
    entry(FormatKind::iw, 1, 3),
    literal("] = "),
    entry(FormatKind::ew, 1, 15, 6),
    literal(";"),
    entry(FormatKind::end),
};

}  // namespace

constinit const FormatProgram prompt_format{prompt_entries};
constinit const FormatProgram coefficient_format{coefficient_entries};

}  // namespace textio
