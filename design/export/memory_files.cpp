// The memory initialisation files of the hardware tools, the integers in
// direct order: Xilinx .coe, Intel .mif, and a $readmemh word list.
#include <cstdint>

#include "design/export/writers.h"

namespace design::exports {

std::string write_coe(const ExportRequest& request) {
    std::string out;
    for (const std::string& line : stamp_lines(request)) out += "; " + line + "\n";
    out += "radix=10;\ncoefdata=\n";
    const std::vector<std::int64_t>& q = request.quantised->q;
    for (std::size_t p = 0; p < q.size(); ++p) out += std::to_string(q[p]) + (p + 1 < q.size() ? ",\n" : ";\n");
    return out;
}

std::string write_mif(const ExportRequest& request) {
    std::string out;
    for (const std::string& line : stamp_lines(request)) out += "-- " + line + "\n";
    const std::vector<std::int64_t>& q = request.quantised->q;
    out += "WIDTH=" + std::to_string(request.quantised->bits) + ";\n";
    out += "DEPTH=" + std::to_string(q.size()) + ";\n\n";
    out += "ADDRESS_RADIX=UNS;\nDATA_RADIX=DEC;\n\nCONTENT BEGIN\n";
    for (std::size_t p = 0; p < q.size(); ++p) out += "    " + std::to_string(p) + " : " + std::to_string(q[p]) + ";\n";
    out += "END;\n";
    return out;
}

std::string write_hex(const ExportRequest& request) {
    // Each word is q modulo 2^B in ceil(B/4) upper-case hexadecimal digits.
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const std::string& line : stamp_lines(request)) out += "// " + line + "\n";
    const int bits = request.quantised->bits;
    const int width = (bits + 3) / 4;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    for (std::int64_t value : request.quantised->q) {
        const std::uint64_t word = static_cast<std::uint64_t>(value) & mask;
        for (int i = width - 1; i >= 0; --i) out += digits[(word >> (4 * i)) & 15];
        out += '\n';
    }
    return out;
}

}  // namespace design::exports
