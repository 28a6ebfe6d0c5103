// The interpolator bit-true in integers: what a fixed-point filter built
// from the quantised taps must output, word for word. No I/O.
//
// - The taps are the quantisation q = R(g 2^F) of B bits (quantise.h).
// - The input is integers x of Bi bits, read as x 2^-Fi.
// - Each output is the exact sum, in the polyphase form of the float
//   shaping (shaping.h), acc(n) = sum over j of q(p + j*M) x(q - j). A row
//   holds at most 2L+1 taps, so |acc| <= (2L+1) 2^(B-1) 2^(Bi-1) and an
//   accumulator of B + Bi + ceil(log2(2L+1)) bits holds it with a bit to
//   spare; at B <= 32, Bi <= 64 and L <= 512 that is at most 107 bits, so
//   the sum is taken in __int128 and is exact whatever its order.
// - The output is R(acc 2^(Fo - F - Fi)) with the quantisation's rounding,
//   as Bo-bit two's complement; a value outside Bo bits saturates to the
//   nearer bound or is an error naming the output sample, as the rule says.
//   The same rule serves the taps' quantisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "design/design.h"
#include "design/export/quantise.h"

namespace design::exports {

inline constexpr int min_input_bits = 2;
inline constexpr int max_input_bits = 64;
inline constexpr int min_output_bits = 2;
inline constexpr int max_output_bits = 64;
inline constexpr int max_signal_frac = 62;  // Fi and Fo

struct BitTrueRequest {
    QuantiseRequest taps;    // B, F, R and the overflow rule, for taps and outputs
    int input_bits = 16;     // Bi
    int input_frac = 15;     // Fi
    int output_bits = 16;    // Bo
    int output_frac = 15;    // Fo
};

// B + Bi + ceil(log2(2L+1)).
int accumulator_bits(int bits, int input_bits, std::int32_t L);

// R(value 2^-shift) for shift >= 0, exact: the quotient rounded by the
// rule. For shift < 0 the caller shifts left itself.
__int128 round_shift_right(__int128 value, int shift, Rounding rounding);

enum class BitTrueFailure {
    none,
    tap_overflow,     // a tap outside B bits under Overflow::error (tap below)
    input_range,      // input x(index) outside Bi bits
    output_overflow,  // output y(index) outside Bo bits under Overflow::error
};

struct BitTrueOutcome {
    BitTrueFailure failure = BitTrueFailure::none;
    QuantiseOverflow tap;       // for tap_overflow
    std::size_t index = 0;      // for input_range and output_overflow
    std::int64_t input = 0;     // the refused input
    __int128 value = 0;         // the output before the range check
    std::optional<Quantised> quantised;  // the taps, when they quantise
    std::int64_t clamped = 0;   // outputs saturated
    std::vector<std::int64_t> output;    // shaped_length(input count) words
};

// Shapes the integer symbols. Requires B, F as quantise takes them, Bi in
// [min_input_bits, max_input_bits], Bo in [min_output_bits,
// max_output_bits], Fi and Fo in [0, max_signal_frac]. Checks every input
// before it computes; the first failure is reported and the output is
// then empty.
BitTrueOutcome shape_bit_true(const Design& design, std::span<const std::int64_t> symbols,
                              const BitTrueRequest& request);

// __int128 in decimal, for messages.
std::string wide_decimal(__int128 value);

// The failure as one sentence without the front end's hint, e.g. "input
// 12 is 40000, outside the 16-bit range [-32768, 32767]" or "output 7 is
// 70000, outside ..."; N names the taps as k = -N..N.
std::string failure_message(const BitTrueOutcome& outcome, const BitTrueRequest& request, std::int32_t N);

}  // namespace design::exports
