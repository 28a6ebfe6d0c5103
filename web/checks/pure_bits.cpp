// Prints the bits that the design's arithmetic and its text rest on: crmath's
// sin, cos and log10, the list-directed and E fields of reals (subnormals
// among them), and text converted to reals. The native build and the
// WebAssembly build run the same program; their outputs must be equal byte
// for byte.
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "crmath/crmath.h"
#include "textio/format/edit_fields.h"
#include "textio/format/list_fields.h"
#include "textio/format/text_to_number.h"

namespace {

// A fixed stream of 64-bit patterns (SplitMix64), the same on every machine.
std::uint64_t next_pattern(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void print_functions(double x) {
    std::printf("f %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", std::bit_cast<std::uint64_t>(x),
                std::bit_cast<std::uint64_t>(crmath::sin(x)), std::bit_cast<std::uint64_t>(crmath::cos(x)),
                std::bit_cast<std::uint64_t>(crmath::log10(x)));
}

void print_fields(double x) {
    char list64[textio::real64_field_width + 1] = {};
    char list32[textio::real32_field_width + 1] = {};
    char e64[26] = {};
    char e32[16] = {};
    textio::render_list_real64(x, list64);
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32));
    textio::render_list_real32(f, list32);
    textio::edit_ew(x, 25, 17, e64);
    textio::edit_ew(f, 15, 8, e32);
    std::printf("r %016" PRIx64 " [%s] [%s] [%s] [%s]\n", std::bit_cast<std::uint64_t>(x), list64, list32, e64, e32);
}

void print_conversion(std::string_view text) {
    std::uint32_t bits4 = 0;
    std::uint64_t bits8 = 0;
    const int status4 = textio::text_to_real(text.data(), text.size(), 4, &bits4);
    const int status8 = textio::text_to_real(text.data(), text.size(), 8, &bits8);
    std::printf("t [%.*s] %d %08" PRIx32 " %d %016" PRIx64 "\n", static_cast<int>(text.size()), text.data(), status4,
                bits4, status8, bits8);
}

}  // namespace

int main() {
    std::uint64_t state = 2026;
    // Arguments of every size, then the design's own range near multiples of
    // pi, then the longest designs' [2^13, 2^16), crmath's wide range.
    for (int i = 0; i < 4000; ++i) {
        const std::uint64_t pattern = next_pattern(state);
        print_functions(std::bit_cast<double>(pattern));
        print_functions(std::bit_cast<double>((pattern & 0x800FFFFFFFFFFFFFull) | (static_cast<std::uint64_t>(1015 + i % 20) << 52)));
        print_functions(std::bit_cast<double>((pattern & 0x800FFFFFFFFFFFFFull) | (static_cast<std::uint64_t>(1036 + i % 3) << 52)));
    }
    // Every kind of real in the fields: random patterns, subnormals of both
    // widths, and numbers near the field's switch between its forms.
    for (int i = 0; i < 3000; ++i) {
        const std::uint64_t pattern = next_pattern(state);
        print_fields(std::bit_cast<double>(pattern));
        print_fields(std::bit_cast<double>(pattern & 0x800FFFFFFFFFFFFFull));
        print_fields(std::bit_cast<double>(pattern & 0x807FFFFF00000000ull));
        print_fields(std::bit_cast<double>((pattern & 0x800FFFFFFFFFFFFFull) | (static_cast<std::uint64_t>(1020 + i % 10) << 52)));
    }
    const std::string_view texts[] = {
        "2400", "0.25", "1e39", "-1E309", "1E-45", "1e-50", "4.9406564584124654E-324", "2.4703282292062328E-324",
        "3.4028235677973366e38", "340282356779733661637539395458142568448", "0.1", "1.0D2", "1.0+2", "inf", "NaN",
        "1E-9999999", "1E1000000", "123456789012345678901234567890123456789012345678901234567890e-70",
        "2.2250738585072011e-308", "1.17549435e-38", "1.1754942e-38", "7.00649232e-46", "1x",
    };
    for (std::string_view text : texts) print_conversion(text);
    char digits[48];
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t pattern = next_pattern(state);
        const int length = std::snprintf(digits, sizeof digits, "%" PRIu64 "e%d", pattern >> (pattern % 40),
                                         static_cast<int>(pattern % 700) - 350);
        print_conversion(std::string_view(digits, static_cast<std::size_t>(length)));
    }
    return 0;
}
