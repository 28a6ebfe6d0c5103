// Text to a 32-bit integer and text to a 4- or 8-byte real.
//
// The real conversion only parses and normalises the text; the exact
// rounding is std::from_chars's, which builds the result from integer
// arithmetic, so flush-to-zero and denormals-are-zero do not spoil
// subnormal results. Signs are applied to the bit pattern for the same
// reason.
#include "textio/format/text_to_number.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <version>

// Where the C++ library has no floating-point std::from_chars (libc++ for
// WebAssembly), fast_float's, also exactly rounded from integer arithmetic,
// takes its place. TEXTIO_FAST_FLOAT_FROM_CHARS chooses it everywhere, so
// that the native tests cover it too.
#if !defined(__cpp_lib_to_chars) || defined(TEXTIO_FAST_FLOAT_FROM_CHARS)
#define TEXTIO_USE_FAST_FLOAT 1
#include <fast_float/fast_float.h>
#endif

namespace textio {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_group_character(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// True when the text holds the word (upper case) at position at, in any case.
bool matches_word(const char* text, std::size_t length, std::size_t at, const char* word) {
    for (std::size_t k = 0; word[k] != '\0'; ++k) {
        if (at + k >= length || upper(text[at + k]) != word[k]) return false;
    }
    return true;
}

void store_bits(int width, std::uint64_t bits, void* value) {
    if (width == 4) {
        std::uint32_t bits32 = static_cast<std::uint32_t>(bits);
        std::memcpy(value, &bits32, sizeof bits32);
    } else {
        std::memcpy(value, &bits, sizeof bits);
    }
}

std::uint64_t sign_bit(int width) { return width == 4 ? 0x80000000u : 0x8000000000000000u; }

void store_zero(int width, bool negative, void* value) { store_bits(width, negative ? sign_bit(width) : 0, value); }

void store_infinity(int width, bool negative, void* value) {
    std::uint64_t bits = width == 4 ? 0x7F800000u : 0x7FF0000000000000u;
    store_bits(width, negative ? bits | sign_bit(width) : bits, value);
}

// The quiet NaN has its sign bit set unless a plus sign was written.
void store_nan(int width, bool plus_written, void* value) {
    std::uint64_t bits = width == 4 ? 0x7FC00000u : 0x7FF8000000000000u;
    store_bits(width, plus_written ? bits : bits | sign_bit(width), value);
}

// The exact conversion of digits and an exponent: result_out_of_range when
// the value rounds to an infinity or to zero.
template <typename Real>
std::errc exact_from_chars(const char* first, const char* last, Real& result) {
#if TEXTIO_USE_FAST_FLOAT
    // fast_float gives an infinity, and a zero, with no error.
    const std::errc ec = fast_float::from_chars(first, last, result).ec;
    if (ec != std::errc{}) return ec;
    constexpr int exponent_bits = sizeof(Real) == 4 ? 8 : 11;
    constexpr int mantissa_bits = sizeof(Real) * 8 - 1 - exponent_bits;
    using Bits = std::conditional_t<sizeof(Real) == 4, std::uint32_t, std::uint64_t>;
    const Bits bits = std::bit_cast<Bits>(result);
    const Bits magnitude = bits & (~Bits{0} >> 1);
    const Bits infinity = ((Bits{1} << exponent_bits) - 1) << mantissa_bits;
    if (magnitude == infinity || magnitude == 0) return std::errc::result_out_of_range;
    return std::errc{};
#else
    return std::from_chars(first, last, result).ec;
#endif
}

// Significant digits handed to the exact conversion. The exact midpoint
// between two neighbouring doubles has at most 767 significant digits, so
// the first 800 digits and one sticky digit standing for a nonzero rest
// round exactly like the whole mantissa.
constexpr std::size_t kept_digits = 800;

// Decimal magnitudes beyond every finite real and below every subnormal.
constexpr std::int64_t largest_magnitude = 400;

// An exponent with more significant digits than this overflows or underflows.
constexpr int exponent_digits = 6;

}  // namespace

int text_to_int32(const char* text, std::size_t length, std::int32_t* value) {
    *value = 0;
    std::size_t i = 0;
    while (i < length && text[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t magnitude = 0;
    for (; i < length; ++i) {
        char c = text[i];
        if (c == ' ') continue;
        if (!is_digit(c)) return conversion_bad_character;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) return conversion_out_of_range;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (magnitude > 2147483648u) return conversion_out_of_range;
        *value = static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    } else {
        if (magnitude > 2147483647u) return conversion_out_of_range;
        *value = static_cast<std::int32_t>(magnitude);
    }
    return conversion_done;
}

int text_to_real(const char* text, std::size_t length, int width, void* value) {
    std::size_t i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= 0x09 && text[i] <= 0x0D))) ++i;
    bool negative = false;
    bool plus_written = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        plus_written = !negative;
        ++i;
    }

    if (i < length && upper(text[i]) == 'I') {
        if (!matches_word(text, length, i, "INF")) return conversion_bad_character;
        i += 3;
        if (matches_word(text, length, i, "INITY")) i += 5;
        if (i != length) return conversion_bad_character;
        store_infinity(width, negative, value);
        return conversion_done;
    }
    if (i < length && upper(text[i]) == 'N') {
        if (!matches_word(text, length, i, "NAN")) return conversion_bad_character;
        i += 3;
        if (i < length && text[i] == '(') {
            std::size_t j = i + 1;
            while (j < length && is_group_character(text[j])) ++j;
            if (j >= length || text[j] != ')') return conversion_bad_character;
            i = j + 1;
        }
        if (i != length) return conversion_bad_character;
        store_nan(width, plus_written, value);
        return conversion_done;
    }

    // Mantissa: digits with at most one period.
    std::size_t digits_before_point = 0;
    std::size_t digits_after_point = 0;
    std::size_t significant = 0;  // digits from the first nonzero one on
    std::size_t first_nonzero = length;
    bool point = false;
    for (; i < length; ++i) {
        char c = text[i];
        if (is_digit(c)) {
            if (point) {
                ++digits_after_point;
            } else {
                ++digits_before_point;
            }
            if (first_nonzero == length && c != '0') first_nonzero = i;
            if (first_nonzero != length) ++significant;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    std::size_t mantissa_end = i;

    // Exponent: a letter with an optional signed number (no digits: 0), or
    // a sign with digits and no letter.
    bool exponent_negative = false;
    bool exponent_too_long = false;
    std::int64_t exponent = 0;
    if (i < length) {
        char c = upper(text[i]);
        bool letter = c == 'D' || c == 'E' || c == 'Q';
        if (letter || c == '+' || c == '-') {
            std::size_t j = letter ? i + 1 : i;
            bool sign = false;
            if (j < length && (text[j] == '+' || text[j] == '-')) {
                exponent_negative = text[j] == '-';
                sign = true;
                ++j;
            }
            std::size_t digits_begin = j;
            int exponent_significant = 0;
            for (; j < length && is_digit(text[j]); ++j) {
                if (exponent_significant == 0 && text[j] == '0') continue;
                ++exponent_significant;
                if (exponent_significant <= exponent_digits) exponent = exponent * 10 + (text[j] - '0');
            }
            if (letter || (sign && j > digits_begin)) {
                i = j;
                exponent_too_long = exponent_significant > exponent_digits;
            } else {
                exponent_negative = false;  // a lone sign is left over
            }
        }
    }
    if (i != length) return conversion_bad_character;

    if (exponent_too_long) {
        if (!exponent_negative) return conversion_out_of_range;
        store_zero(width, negative, value);
        return conversion_done;
    }
    if (first_nonzero == length) {
        store_zero(width, negative, value);
        return conversion_done;
    }

    // The value is (significant digits as an integer) * 10^scale and lies in
    // [10^magnitude, 10^(magnitude + 1)).
    std::int64_t scale = (exponent_negative ? -exponent : exponent) - static_cast<std::int64_t>(digits_after_point);
    std::int64_t magnitude = scale + static_cast<std::int64_t>(significant) - 1;
    if (magnitude > largest_magnitude) return conversion_out_of_range;
    if (magnitude < -largest_magnitude) {
        store_zero(width, negative, value);
        return conversion_done;
    }

    char buffer[kept_digits + 1 + 1 + 24];
    std::size_t n = 0;
    bool nonzero_dropped = false;
    for (std::size_t k = first_nonzero; k < mantissa_end; ++k) {
        char c = text[k];
        if (c == '.') continue;
        if (n < kept_digits) {
            buffer[n++] = c;
        } else if (c != '0') {
            nonzero_dropped = true;
        }
    }
    std::int64_t buffer_scale = scale + static_cast<std::int64_t>(significant - n);
    if (nonzero_dropped) {
        buffer[n++] = '1';
        --buffer_scale;
    }
    buffer[n++] = 'e';
    char* end = std::to_chars(buffer + n, buffer + sizeof buffer, buffer_scale).ptr;

    std::uint64_t bits = 0;
    std::errc ec;
    if (width == 4) {
        float result = 0.0f;
        ec = exact_from_chars(buffer, end, result);
        bits = std::bit_cast<std::uint32_t>(result);
    } else {
        double result = 0.0;
        ec = exact_from_chars(buffer, end, result);
        bits = std::bit_cast<std::uint64_t>(result);
    }
    if (ec == std::errc::result_out_of_range) {
        // Rounded to an infinity, or to zero.
        if (magnitude > 0) return conversion_out_of_range;
        store_zero(width, negative, value);
        return conversion_done;
    }
    if (ec != std::errc{}) return conversion_bad_character;
    store_bits(width, negative ? bits | sign_bit(width) : bits, value);
    return conversion_done;
}

}  // namespace textio
