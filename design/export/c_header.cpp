// A C header: include guard, #defines for the shape (and for B and F when
// quantised), and one static const array of double or of the smallest
// intN_t that holds B bits, [2N+1] or [M][2L+1].
#include <cstdint>

#include "design/shortest_decimal.h"
#include "design/export/writers.h"

namespace design::exports {

namespace {

std::string c_integer(std::int64_t value) {
    // -2147483648 would be the negation of a constant too wide for int.
    if (value == INT32_MIN) return "(-2147483647 - 1)";
    return std::to_string(value);
}

std::string_view c_integer_type(int bits) {
    if (bits <= 8) return "int8_t";
    if (bits <= 16) return "int16_t";
    return "int32_t";
}

}  // namespace

std::string write_c(const ExportRequest& request) {
    const Values& d = request.design;
    const std::string macro = upper_case(request.name);
    const Quantised* q = request.quantised;
    std::string out = "/*\n";
    for (const std::string& line : stamp_lines(request)) out += " * " + line + "\n";
    out += " */\n";
    out += "#ifndef " + macro + "_H\n#define " + macro + "_H\n\n";
    if (q) out += "#include <stdint.h>\n\n";
    if (q) {
        out += "#define " + macro + "_BITS " + std::to_string(q->bits) + "\n";
        out += "#define " + macro + "_FRAC " + std::to_string(q->frac) + "\n";
    }
    out += "#define " + macro + "_COUNT " + std::to_string(request.taps.size()) + "\n";
    out += "#define " + macro + "_M " + std::to_string(d.M) + "\n";
    out += "#define " + macro + "_L " + std::to_string(d.L) + "\n\n";

    auto value = [&](std::size_t position) {
        return q ? c_integer(q->q[position]) : shortest_decimal(request.taps[position]);
    };
    const std::string type = q ? std::string(c_integer_type(q->bits)) : "double";
    if (request.layout == Layout::direct) {
        out += "static const " + type + " " + std::string(request.name) + "[" + std::to_string(request.taps.size()) +
               "] = {\n";
        for (std::size_t p = 0; p < request.taps.size(); ++p) out += "    " + value(p) + ",\n";
    } else {
        const int columns = polyphase_columns(d);
        out += "static const " + type + " " + std::string(request.name) + "[" + std::to_string(d.M) + "][" +
               std::to_string(columns) + "] = {\n";
        for (int row = 0; row < d.M; ++row) {
            out += "    {";
            for (int column = 0; column < columns; ++column) {
                const auto position = polyphase_position(d, row, column);
                out += (column ? ", " : "") + (position ? value(*position) : std::string(q ? "0" : "0.0"));
            }
            out += "},\n";
        }
    }
    out += "};\n\n#endif\n";
    return out;
}

}  // namespace design::exports
