#include "design/export/bit_true.h"

#include <string>

#include "design/shaping.h"
#include "design/shortest_decimal.h"

namespace design::exports {

namespace {

struct WideRange {
    __int128 low;
    __int128 high;
};
WideRange range_of(int bits) {
    const __int128 half = static_cast<__int128>(1) << (bits - 1);
    return {-half, half - 1};
}

int bit_length(unsigned __int128 magnitude) {
    int length = 0;
    while (magnitude != 0) {
        ++length;
        magnitude >>= 1;
    }
    return length;
}

// acc 2^shift for shift >= 0, or none when it lies outside Bo <= 64 bits
// (which it does when |acc| 2^shift >= 2^64, checked before the shift so
// that nothing overflows __int128).
std::optional<__int128> shift_left(__int128 acc, int shift) {
    if (acc == 0) return acc;
    const unsigned __int128 magnitude =
        acc < 0 ? static_cast<unsigned __int128>(-(acc + 1)) + 1 : static_cast<unsigned __int128>(acc);
    if (bit_length(magnitude) + shift > 65) return std::nullopt;
    return acc * (static_cast<__int128>(1) << shift);
}

}  // namespace

int accumulator_bits(int bits, int input_bits, std::int32_t L) {
    int log2_terms = 0;  // ceil(log2(2L+1))
    while ((std::int64_t{1} << log2_terms) < 2 * static_cast<std::int64_t>(L) + 1) ++log2_terms;
    return bits + input_bits + log2_terms;
}

__int128 round_shift_right(__int128 value, int shift, Rounding rounding) {
    if (shift == 0) return value;
    // The arithmetic shift is floor(value / 2^shift); the remainder is in
    // [0, 2^shift).
    const __int128 below = value >> shift;
    const __int128 remainder = value - below * (static_cast<__int128>(1) << shift);
    const __int128 half = static_cast<__int128>(1) << (shift - 1);
    switch (rounding) {
        case Rounding::floor: return below;
        case Rounding::toward_zero: return (value < 0 && remainder != 0) ? below + 1 : below;
        case Rounding::nearest_away:
            if (remainder != half) return remainder > half ? below + 1 : below;
            return value < 0 ? below : below + 1;
        case Rounding::nearest_even:
            if (remainder != half) return remainder > half ? below + 1 : below;
            return (below & 1) == 0 ? below : below + 1;
    }
    return below;
}

BitTrueOutcome shape_bit_true(const Design& design, std::span<const std::int64_t> symbols,
                              const BitTrueRequest& request) {
    BitTrueOutcome outcome;
    QuantiseOutcome taps = quantise(design.taps(), request.taps);
    if (!taps.quantised) {
        outcome.failure = BitTrueFailure::tap_overflow;
        outcome.tap = taps.overflow;
        return outcome;
    }
    const WideRange input_range = range_of(request.input_bits);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (symbols[i] < input_range.low || symbols[i] > input_range.high) {
            outcome.failure = BitTrueFailure::input_range;
            outcome.index = i;
            outcome.input = symbols[i];
            return outcome;
        }
    }
    const std::vector<std::int64_t>& q = taps.quantised->q;
    const Rounding rounding = taps.quantised->rounding;
    const int shift = request.output_frac - taps.quantised->frac - request.input_frac;
    const WideRange output_range = range_of(request.output_bits);
    const std::size_t M = static_cast<std::size_t>(design.parameters.M);
    const std::size_t last = q.size() - 1;
    const std::size_t count = shaped_length(design.parameters, symbols.size());
    outcome.output.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t row = n / M;
        const std::size_t phase = n % M;
        __int128 acc = 0;
        for (std::size_t j = 0; phase + j * M <= last && j <= row; ++j) {
            const std::size_t symbol = row - j;
            if (symbol >= symbols.size()) continue;
            acc += static_cast<__int128>(q[phase + j * M]) * symbols[symbol];
        }
        std::optional<__int128> value =
            shift >= 0 ? shift_left(acc, shift) : std::optional<__int128>(round_shift_right(acc, -shift, rounding));
        const bool fits = value && *value >= output_range.low && *value <= output_range.high;
        if (!fits) {
            if (request.taps.overflow == Overflow::error) {
                outcome.failure = BitTrueFailure::output_overflow;
                outcome.index = n;
                outcome.value = value ? *value : acc;
                outcome.output.clear();
                return outcome;
            }
            value = acc < 0 ? output_range.low : output_range.high;
            ++outcome.clamped;
        }
        outcome.output.push_back(static_cast<std::int64_t>(*value));
    }
    outcome.quantised = std::move(taps.quantised);
    return outcome;
}

std::string wide_decimal(__int128 value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    unsigned __int128 magnitude =
        negative ? static_cast<unsigned __int128>(-(value + 1)) + 1 : static_cast<unsigned __int128>(value);
    std::string digits;
    while (magnitude != 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    return negative ? "-" + digits : digits;
}

std::string failure_message(const BitTrueOutcome& outcome, const BitTrueRequest& request, std::int32_t N) {
    const auto range_text = [](int bits) {
        const WideRange range = range_of(bits);
        return "the " + std::to_string(bits) + "-bit range [" + wide_decimal(range.low) + ", " +
               wide_decimal(range.high) + "]";
    };
    switch (outcome.failure) {
        case BitTrueFailure::none: return {};
        case BitTrueFailure::tap_overflow:
            return "tap k = " + std::to_string(static_cast<std::int64_t>(outcome.tap.position) - N) +
                   ": g = " + shortest_decimal(outcome.tap.g) + " rounds to " +
                   std::to_string(static_cast<std::int64_t>(outcome.tap.rounded)) + " at F = " +
                   std::to_string(outcome.tap.frac) + ", outside " + range_text(request.taps.bits);
        case BitTrueFailure::input_range:
            return "input " + std::to_string(outcome.index) + " is " + std::to_string(outcome.input) + ", outside " +
                   range_text(request.input_bits);
        case BitTrueFailure::output_overflow:
            return "output " + std::to_string(outcome.index) + " overflows: R(acc 2^(Fo - F - Fi)) lies outside " +
                   range_text(request.output_bits);
    }
    return {};
}

}  // namespace design::exports
