// rrc shape's reading of its symbols (.npy or one number a line) on any
// bytes: it accepts or gives a reason, never crashes; what it accepts,
// written back in the same format and read again, gives the same samples
// bit for bit.
//
// Input: a mode byte (its low bit: integers or reals), then the file.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rrc/symbol_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool integers = (data[0] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    rrc::SymbolFile first;
    if (rrc::parse_symbol_bytes(bytes, integers, &first)) return 0;
    const std::string written = integers ? rrc::integer_samples_text(first.npy, first.integers)
                                         : rrc::real_samples_text(first.npy, first.complex, first.values);
    rrc::SymbolFile second;
    // An empty text file writes no bytes; read back it is empty again.
    if (const auto reason = rrc::parse_symbol_bytes(written, integers, &second)) std::abort();
    if (second.npy != first.npy && !written.empty()) std::abort();
    if (second.complex != first.complex && !written.empty()) std::abort();
    if (second.integers != first.integers) std::abort();
    if (second.values.size() != first.values.size()) std::abort();
    for (std::size_t i = 0; i < first.values.size(); ++i)
        if (std::bit_cast<std::uint64_t>(first.values[i]) != std::bit_cast<std::uint64_t>(second.values[i])) std::abort();
    return 0;
}
