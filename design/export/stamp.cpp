#include <cctype>

#include "design/export/sha256.h"
#include "design/shortest_decimal.h"
#include "design/export/writers.h"

namespace design::exports {

std::string real_text(float value) { return shortest_decimal(static_cast<double>(value)); }

std::vector<std::string> stamp_lines(const ExportRequest& request) {
    const Values& d = request.design;
    std::vector<std::string> lines;
    lines.push_back(std::string(request.generator) + " export, " + std::string(format_name(request.format)) + ", " +
                    std::string(layout_name(request.layout)) + " layout");
    lines.push_back("design: FS = " + real_text(d.FS) + ", M = " + std::to_string(d.M) + ", L = " + std::to_string(d.L) +
                    ", ALPHA = " + real_text(d.ALPHA));
    if (const Choices* c = request.choices) {
        lines.push_back("choices: window = " + window_name(*c) + ", shape = " + std::string(shape_name(c->shape)) +
                        ", normalise = " + std::string(normalise_name(c->normalise)));
    }
    if (const Quantised* q = request.quantised) {
        std::string line = "quantisation: B = " + std::to_string(q->bits) + ", F = " + std::to_string(q->frac) +
                           ", rounding = " + std::string(rounding_name(q->rounding)) +
                           ", overflow = " + std::string(overflow_name(q->overflow));
        if (q->overflow == Overflow::saturate) line += " (" + std::to_string(q->clamped) + " clamped)";
        lines.push_back(line + ", q = R(g * 2^F)");
    } else {
        lines.push_back("quantisation: none, the taps in full precision");
    }
    lines.push_back("taps: " + std::to_string(request.taps.size()) +
                    ", SHA-256 of the float taps as little-endian doubles: " + taps_sha256_hex(request.taps));
    return lines;
}

int polyphase_columns(const Values& design) { return static_cast<int>(2 * design.L + 1); }

std::optional<std::size_t> polyphase_position(const Values& design, int row, int column) {
    // Cells run down the rows first. With M = 4 and L = 2 the last position is 16: row 0 of column
    // 4 holds it, while row 1 would be 17 and is padding.
    const std::int64_t position = static_cast<std::int64_t>(row) + static_cast<std::int64_t>(column) * design.M;
    const std::int64_t last = 2 * static_cast<std::int64_t>(design.M) * design.L;
    if (position > last) return std::nullopt;
    return static_cast<std::size_t>(position);
}

std::string upper_case(std::string_view name) {
    std::string text(name);
    // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace design::exports
