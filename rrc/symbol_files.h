// The samples of rrc shape: read from a file in NumPy's .npy format or as
// one number a line, and written back in the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rrc {

// The largest file read: 1 GiB, some 40 million numbers as text, so that a
// device or a pipe without end (/dev/zero) ends with a line rather than
// with all of the memory.
inline constexpr std::size_t max_symbol_file_bytes = std::size_t{1} << 30;

// The most samples shaped: 2^28 (2 GiB of doubles), whatever M makes of the
// symbols.
inline constexpr std::size_t max_shaped_samples = std::size_t{1} << 28;

struct SymbolFile {
    bool npy = false;      // the file began with NumPy's magic
    bool complex = false;  // <c16: values holds real and imaginary parts interleaved
    std::vector<double> values;          // the float samples
    std::vector<std::int64_t> integers;  // the integer samples (integers requested)
};

// Reads the file whole. With `integers`, the samples are integers: an .npy
// of <i8, <i4, <i2 or |i1, or lines of an optional sign and decimal digits
// within 64 bits; otherwise reals: an .npy of <f8 or <c16, or lines that
// read as decimal numbers (finite, rounded once to double). A line may end
// with CR LF; the last line break may be left out. Gives the reason of a
// refusal ("line 3: ...").
std::optional<std::string> read_symbol_file(const std::string& path, bool integers, SymbolFile* out);

// The same on the file's bytes: .npy when they begin with NumPy's magic.
std::optional<std::string> parse_symbol_bytes(std::string_view bytes, bool integers, SymbolFile* out);

// The bytes in the input's format: .npy (<f8, <c16 or <i8, one dimension)
// or one number a line (the shortest decimal that reads back to the same
// double; integers in decimal).
std::string real_samples_text(bool npy, bool complex, const std::vector<double>& values);
std::string integer_samples_text(bool npy, const std::vector<std::int64_t>& values);

}  // namespace rrc
