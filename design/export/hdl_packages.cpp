// VHDL and SystemVerilog packages of the integers in direct order.
#include <cstdint>

#include "design/export/writers.h"

namespace design::exports {

namespace {

std::string low_bound(int bits) { return std::to_string(-(std::int64_t{1} << (bits - 1))); }
std::string high_bound(int bits) { return std::to_string((std::int64_t{1} << (bits - 1)) - 1); }

}  // namespace

// A package with the shape constants and a constant array of integers.
// The range's bounds are decimal literals: Debian's ghdl 2.0 stops with an
// internal error on -2**31.
std::string write_vhdl(const ExportRequest& request) {
    const Quantised& q = *request.quantised;
    const std::string name(request.name);
    const std::string upper = upper_case(name);
    std::string out;
    for (const std::string& line : stamp_lines(request)) out += "-- " + line + "\n";
    out += "package " + name + "_pkg is\n";
    out += "    constant " + upper + "_BITS : natural := " + std::to_string(q.bits) + ";\n";
    out += "    constant " + upper + "_FRAC : natural := " + std::to_string(q.frac) + ";\n";
    out += "    constant " + upper + "_COUNT : natural := " + std::to_string(q.q.size()) + ";\n";
    out += "    constant " + upper + "_M : natural := " + std::to_string(request.design.M) + ";\n";
    out += "    constant " + upper + "_L : natural := " + std::to_string(request.design.L) + ";\n";
    out += "    type " + name + "_array is array (0 to " + std::to_string(q.q.size() - 1) + ") of integer range " +
           low_bound(q.bits) + " to " + high_bound(q.bits) + ";\n";
    out += "    constant " + name + " : " + name + "_array := (\n";
    for (std::size_t p = 0; p < q.q.size(); ++p) {
        out += "        " + std::to_string(q.q[p]) + (p + 1 < q.q.size() ? ",\n" : "\n");
    }
    out += "    );\nend package " + name + "_pkg;\n";
    return out;
}

// A package with the shape as localparams and a constant function that
// gives tap position k (0..2N) through a case. Debian's iverilog 11 takes
// no initialised unpacked array parameter and no packed two-dimensional
// localparam; this form is taken by it and by verilator alike, and a
// design may call the function in a constant expression. The argument's
// name ends with an underscore, which no accepted name does, so that no
// name collides with it.
std::string write_sv(const ExportRequest& request) {
    const Quantised& q = *request.quantised;
    const std::string name(request.name);
    const std::string upper = upper_case(name);
    const std::string width = std::to_string(q.bits);
    std::string out;
    for (const std::string& line : stamp_lines(request)) out += "// " + line + "\n";
    out += "package " + name + "_pkg;\n";
    out += "    localparam int " + upper + "_BITS = " + width + ";\n";
    out += "    localparam int " + upper + "_FRAC = " + std::to_string(q.frac) + ";\n";
    out += "    localparam int " + upper + "_COUNT = " + std::to_string(q.q.size()) + ";\n";
    out += "    localparam int " + upper + "_M = " + std::to_string(request.design.M) + ";\n";
    out += "    localparam int " + upper + "_L = " + std::to_string(request.design.L) + ";\n\n";
    out += "    function automatic logic signed [" + std::to_string(q.bits - 1) + ":0] " + name + "(input int k_);\n";
    out += "        case (k_)\n";
    // A negative value is the negation of a sized signed literal; for
    // -2^(B-1) the literal's bits already are the value, and its negation
    // gives them back.
    for (std::size_t p = 0; p < q.q.size(); ++p) {
        const std::int64_t v = q.q[p];
        const std::string magnitude = std::to_string(v < 0 ? -v : v);
        out += "            " + std::to_string(p) + ": return " + (v < 0 ? "-" : "") + width + "'sd" + magnitude + ";\n";
    }
    out += "            default: return " + width + "'sd0;\n";
    out += "        endcase\n    endfunction\nendpackage\n";
    return out;
}

}  // namespace design::exports
