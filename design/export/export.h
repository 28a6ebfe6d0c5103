// The taps written whole into one string in one of the export formats: the
// full-precision doubles, or their fixed-point integers, in direct or
// polyphase order, with a stamp that names the design, the quantisation,
// the generator and the SHA-256 of the float taps. No I/O: the caller puts
// the string where it belongs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "design/design.h"
#include "design/export/quantise.h"

namespace design::exports {

enum class Format { csv, json, npy, c, coe, mif, vhdl, sv, hex };
enum class Layout { direct, polyphase };

std::optional<Format> format_from_name(std::string_view name);
std::string_view format_name(Format format);
std::optional<Layout> layout_from_name(std::string_view name);
std::string_view layout_name(Layout layout);

struct ExportRequest {
    Values design;  // the design's four values as the design took them
    std::span<const double> taps;  // g(-N..N), N = M*L
    std::span<const double> t;     // the taps' times in symbol periods
    const Quantised* quantised = nullptr;  // none: full precision
    const Choices* choices = nullptr;      // the choices when an option named them (a stamp line)
    Format format = Format::csv;
    Layout layout = Layout::direct;
    std::string_view name = "rrc_taps";   // the identifier in c, vhdl and sv
    std::string_view generator;            // "rrc 1.0.0"
};

inline constexpr std::string_view default_name = "rrc_taps";

// Why a combination cannot be written, or none when it can: the hardware
// formats need integers, .npy holds the doubles alone, and only c, csv and
// json have a polyphase layout.
std::optional<std::string> combination_refusal(Format format, Layout layout, bool quantised);

// Why a name cannot serve as the identifier, or none: a letter, then
// letters, digits and single underscores, not ending with one (the
// identifiers that C, VHDL and SystemVerilog share), at most 64 characters.
std::optional<std::string> name_refusal(std::string_view name);

// The same for a file in this format, which also refuses the format's
// language's reserved words and the names its file uses: for c, the words
// of C and C++, the names of <stdint.h>, NULL, main and std; for vhdl, its
// reserved words and the names its package uses, in any case, since VHDL
// ignores case; for sv, its reserved words. Every front end asks this.
std::optional<std::string> name_refusal(std::string_view name, Format format);

// The file's bytes. Requires an accepted combination and name, taps and t
// of 2N+1 values, and quantised integers of the same count.
std::string write_export(const ExportRequest& request);

}  // namespace design::exports
