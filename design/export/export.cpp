#include "design/export/export.h"

#include "design/export/writers.h"

namespace design::exports {

namespace {
// The order must match enum Format: the index found is cast to a Format, and format_name uses the
// enum value as the index.
constexpr std::string_view format_names[] = {"csv", "json", "npy", "c", "coe", "mif", "vhdl", "sv", "hex"};
constexpr std::string_view layout_names[] = {"direct", "polyphase"};
constexpr std::size_t longest_name = 64;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<Format> format_from_name(std::string_view name) {
    // The bound repeats the table's length, so a tenth format needs both changed.
    for (int i = 0; i < 9; ++i) {
        if (format_names[i] == name) return static_cast<Format>(i);
    }
    return std::nullopt;
}

std::string_view format_name(Format format) { return format_names[static_cast<int>(format)]; }

std::optional<Layout> layout_from_name(std::string_view name) {
    for (int i = 0; i < 2; ++i) {
        if (layout_names[i] == name) return static_cast<Layout>(i);
    }
    return std::nullopt;
}

std::string_view layout_name(Layout layout) { return layout_names[static_cast<int>(layout)]; }

std::optional<std::string> combination_refusal(Format format, Layout layout, bool quantised) {
    const std::string name(format_name(format));
    const bool hardware = format == Format::coe || format == Format::mif || format == Format::vhdl ||
                          format == Format::sv || format == Format::hex;
    // Tested first, so coe in polyphase layout without integers is told about --bits, not about
    // its layout.
    if (hardware && !quantised) return name + " holds fixed-point integers: give --bits";
    if (format == Format::npy && quantised) return "npy holds the float taps only: leave out --bits";
    if (layout == Layout::polyphase && format != Format::c && format != Format::csv && format != Format::json) {
        return name + " holds the taps in direct order: the polyphase layout is for c, csv and json";
    }
    return std::nullopt;
}

std::optional<std::string> name_refusal(std::string_view name) {
    // Must come first, since front() and back() on an empty view are undefined.
    if (name.empty()) return "the name is empty";
    if (name.size() > longest_name) return "the name is longer than 64 characters";
    if (!is_letter(name.front())) return "the name must start with a letter";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!is_letter(c) && !is_digit(c) && c != '_') return "the name may hold letters, digits and underscores only";
        // The bound keeps the look-ahead inside the name; a final underscore is left to the test
        // after the loop.
        if (c == '_' && i + 1 < name.size() && name[i + 1] == '_') return "the name may not hold two underscores in a row";
    }
    if (name.back() == '_') return "the name may not end with an underscore";
    return std::nullopt;
}

std::optional<std::string> name_refusal(std::string_view name, Format format) {
    if (auto refusal = name_refusal(name)) return refusal;
    return language_name_refusal(name, format);
}

std::string write_export(const ExportRequest& request) {
    switch (request.format) {
        case Format::csv: return write_csv(request);
        case Format::json: return write_json(request);
        case Format::npy: return write_npy(request);
        case Format::c: return write_c(request);
        case Format::coe: return write_coe(request);
        case Format::mif: return write_mif(request);
        case Format::vhdl: return write_vhdl(request);
        case Format::sv: return write_sv(request);
        case Format::hex: return write_hex(request);
    }
    // Reached only by a value outside the enumerators, which yields an empty string.
    return {};
}

}  // namespace design::exports
