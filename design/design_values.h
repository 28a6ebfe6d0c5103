// The four design values as a script gives them: one strict grammar, one
// rounding, then the checks that keep every accepted design's bytes
// independent of the floating-point mode. Plain procedures; a refusal is
// returned as text, never thrown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "design/design.h"

namespace design {

// A refused value: the option that gave it ("--fs", "-m", "-l", "--alpha")
// and the reason, ready for one line "OPTION: REASON".
struct ValueRefusal {
    std::string option;
    std::string reason;
    std::string message() const { return option + ": " + reason; }
};

// A reason of a read or a check, named by its option; nothing when there is
// no reason. Each step of a reading is one line:
//     if (auto refusal = named("-m", check_samples(M))) return refusal;
inline std::optional<ValueRefusal> named(const char* option, std::optional<std::string> reason) {
    if (!reason) return std::nullopt;
    return ValueRefusal{option, std::move(*reason)};
}

// A real: an optional sign, digits with an optional decimal point (at least
// one digit), an optional exponent e or E with an optional sign and digits.
// No blanks, no D exponent, no hexadecimal, no inf or nan. Converted to
// single precision, correctly rounded, once. Gives the reason on refusal.
std::optional<std::string> read_real(std::string_view text, float* value);

// An integer: an optional sign and decimal digits (leading zeros are
// decimal), within the 32-bit range. Gives the reason on refusal.
std::optional<std::string> read_integer(std::string_view text, std::int32_t* value);

// The checks after rounding, each one value of check_values (design.h):
// FS in [1e-30, 1e30], M >= 1, L >= 1, M*L <= 512, ALPHA in [0, 1] and not
// subnormal. Each gives the library's reason on refusal.
std::optional<std::string> check_fs(float FS);
std::optional<std::string> check_samples(std::int32_t M);      // M
std::optional<std::string> check_truncation(std::int32_t L);   // L
std::optional<std::string> check_product(std::int32_t M, std::int32_t L);
std::optional<std::string> check_alpha(float ALPHA);

// The four texts read and checked, in the order FS, M, L, ALPHA, then the
// product (named by -l). The first refusal is returned.
std::optional<ValueRefusal> read_design_values(std::string_view FS, std::string_view M, std::string_view L,
                                               std::string_view ALPHA, Values* values);

}  // namespace design
