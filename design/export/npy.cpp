// NumPy's .npy format, version 1.0: the magic "\x93NUMPY", the version bytes
// 1 and 0, the header's length as a little-endian 16-bit number, the header
// (a Python dict literal padded with blanks and ended by a newline so that
// the data starts at a multiple of 64 bytes), then the data. The dict holds
// exactly the three keys numpy.load accepts, so the file carries no stamp.
#include <bit>
#include <cstdint>

#include "design/export/writers.h"

namespace design::exports {

std::string write_npy(const ExportRequest& request) {
    std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (" + std::to_string(request.taps.size()) +
                         ",), }";
    // Magic (6) + version (2) + length (2) = 10 bytes before the header.
    constexpr std::size_t preamble = 10;
    constexpr std::size_t alignment = 64;
    const std::size_t unpadded = preamble + header.size() + 1;
    header.append((alignment - unpadded % alignment) % alignment, ' ');
    header += '\n';

    std::string out("\x93NUMPY\x01\x00", 8);
    out += static_cast<char>(header.size() & 0xff);
    out += static_cast<char>(header.size() >> 8);
    out += header;
    for (double tap : request.taps) {
        const auto bits = std::bit_cast<std::uint64_t>(tap);
        for (int i = 0; i < 8; ++i) out += static_cast<char>(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return out;
}

}  // namespace design::exports
