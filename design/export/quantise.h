// Fixed-point taps: q = R(g * 2^F) as signed B-bit two's-complement
// integers. No I/O.
//
// Exactness: for 0 <= F <= 62, g * 2^F only changes the exponent of g (a
// normal double stays normal, a subnormal one gains bits it has room for,
// and |g| < 2 keeps the product below 2^63, far from overflow), so it is
// exact. Rounding an exact double to an integer with floor and a comparison
// of the exact fraction with 1/2 is exact as well. So q depends on neither
// the machine nor the floating-point mode.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace design::exports {

enum class Rounding { nearest_even, nearest_away, floor, toward_zero };
enum class Overflow { error, saturate };

inline constexpr int min_bits = 2;
inline constexpr int max_bits = 32;
inline constexpr int max_frac = 62;

// "nearest-even", "nearest-away", "floor", "toward-zero"; and back.
std::string_view rounding_name(Rounding rounding);
std::optional<Rounding> rounding_from_name(std::string_view name);
std::string_view overflow_name(Overflow overflow);
std::optional<Overflow> overflow_from_name(std::string_view name);

// R(x) for a double x, as a double holding an integer. Exact.
double round_to_integer(double x, Rounding rounding);

struct QuantiseRequest {
    int bits = 16;             // B, min_bits..max_bits
    std::optional<int> frac;   // F, 0..max_frac; none: the largest that fits
    Rounding rounding = Rounding::nearest_even;
    Overflow overflow = Overflow::error;
};

struct Quantised {
    int bits = 0;
    int frac = 0;
    Rounding rounding = Rounding::nearest_even;
    Overflow overflow = Overflow::error;
    std::vector<std::int64_t> q;   // one per tap, in the taps' order
    std::int64_t clamped = 0;      // taps clamped under Overflow::saturate
};

// The first tap (in the taps' order) whose rounded value lies outside
// [-2^(B-1), 2^(B-1) - 1]: its position, its value and R(g * 2^F).
struct QuantiseOverflow {
    std::size_t position = 0;
    double g = 0.0;
    double rounded = 0.0;
    int frac = 0;
};

struct QuantiseOutcome {
    std::optional<Quantised> quantised;  // none: the overflow below
    QuantiseOverflow overflow;
};

// The largest F in 0..max_frac for which every R(g * 2^F) fits B bits, or
// none when not even F = 0 does.
std::optional<int> largest_fitting_frac(std::span<const double> taps, int bits, Rounding rounding);

// Quantises finite taps. Requires min_bits <= bits <= max_bits and, when
// given, 0 <= frac <= max_frac. Without a frac, F is the largest that fits
// (F = 0 when none does, which then overflows or saturates).
QuantiseOutcome quantise(std::span<const double> taps, const QuantiseRequest& request);

}  // namespace design::exports
