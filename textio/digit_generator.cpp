// Decimal digits of a real, built on std::to_chars, whose scientific and fixed
// forms with a precision are exact and round half to even in this library.
//
// The value is classified by its bit pattern, never by a floating-point
// comparison: the program runs with denormals-are-zero, under which a
// subnormal compares equal to zero and std::to_chars prints it as zero. A
// subnormal is therefore rebuilt as the equal (normal) x87 extended real,
// whose arithmetic the SSE control word does not touch, and printed from that.
#include "textio/digit_generator.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace textio {
namespace {

// Room for the longest text printed: a fixed form of up to 309 integer
// digits, the point and max_fixed_places places.
constexpr int max_fixed_places = max_generated_digits + 325;
constexpr int text_capacity = 309 + 1 + max_fixed_places + 8;

enum class Class { zero, subnormal, normal };

template <typename Real>
struct Layout;
template <>
struct Layout<double> {
    using Bits = std::uint64_t;
    static constexpr int mantissa_bits = 52;
    static constexpr int exponent_mask = 0x7FF;
    static constexpr int subnormal_scale = -1074;  // weight of the lowest bit
};
template <>
struct Layout<float> {
    using Bits = std::uint32_t;
    static constexpr int mantissa_bits = 23;
    static constexpr int exponent_mask = 0xFF;
    static constexpr int subnormal_scale = -149;
};

// m times two to the power e2 as an x87 extended real, from its bit pattern.
long double extended_from(std::uint64_t m, int e2) {
    const int shift = __builtin_clzll(m);
    const std::uint64_t significand = m << shift;
    const std::uint16_t biased = static_cast<std::uint16_t>(16383 + 63 + e2 - shift);
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &biased, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Prints |x| in the given form into text; the end of the text, or null.
template <typename Real>
char* print_magnitude(Real x, std::chars_format form, int precision, char* text, Class* kind) {
    using L = Layout<Real>;
    typename L::Bits bits;
    std::memcpy(&bits, &x, sizeof bits);
    constexpr typename L::Bits mantissa_mask = (typename L::Bits{1} << L::mantissa_bits) - 1;
    const typename L::Bits mantissa = bits & mantissa_mask;
    const int exponent = static_cast<int>(bits >> L::mantissa_bits) & L::exponent_mask;
    std::to_chars_result result;
    if (exponent == 0 && mantissa == 0) {
        *kind = Class::zero;
        return text;
    }
    if (exponent == 0) {
        *kind = Class::subnormal;
        const long double magnitude = extended_from(mantissa, L::subnormal_scale);
        result = std::to_chars(text, text + text_capacity, magnitude, form, precision);
    } else {
        *kind = Class::normal;
        const typename L::Bits positive = bits & ~(typename L::Bits{1} << (sizeof bits * 8 - 1));
        Real magnitude;
        std::memcpy(&magnitude, &positive, sizeof magnitude);
        result = std::to_chars(text, text + text_capacity, magnitude, form, precision);
    }
    return result.ec == std::errc{} ? result.ptr : nullptr;
}

template <typename Real>
bool significant(Real x, int n, DecimalDigits& out) {
    if (n < 1 || n > max_generated_digits) return false;
    char text[text_capacity];
    Class kind;
    const char* end = print_magnitude(x, std::chars_format::scientific, n - 1, text, &kind);
    if (kind == Class::zero) {
        std::memset(out.digits, '0', static_cast<std::size_t>(n));
        out.count = n;
        out.exponent = 0;
        return true;
    }
    if (end == nullptr) return false;
    // d.ddd...e+xx, or de+xx for one digit
    const char* p = text;
    int count = 0;
    while (p < end && *p != 'e') {
        if (*p != '.') out.digits[count++] = *p;
        ++p;
    }
    int power = 0;
    if (p + 2 >= end) return false;
    const char sign = p[1];
    std::from_chars(p + 2, end, power);
    out.count = count;
    out.exponent = (sign == '-' ? -power : power) + 1;
    return count == n;
}

template <typename Real>
bool fixed(Real x, int places, DecimalDigits& out) {
    if (places < 0) return false;
    char text[text_capacity];
    Class kind;
    const char* end = nullptr;
    if (places <= max_fixed_places) {
        end = print_magnitude(x, std::chars_format::fixed, places, text, &kind);
    } else {
        print_magnitude(x, std::chars_format::scientific, 0, text, &kind);
    }
    if (kind == Class::zero) {
        out.count = 0;
        out.exponent = 0;
        return true;
    }
    // Past max_fixed_places even the smallest subnormal, 0.494E-323, has
    // more than max_generated_digits digits up to the last place.
    if (end == nullptr) return false;
    int integer_digits = 0;  // digits before the point
    bool seen_point = false;
    int position = 0;       // digits seen so far
    int first_nonzero = -1;
    int count = 0;
    for (const char* p = text; p < end; ++p) {
        if (*p == '.') {
            seen_point = true;
            continue;
        }
        if (!seen_point) ++integer_digits;
        if (first_nonzero < 0 && *p != '0') first_nonzero = position;
        if (first_nonzero >= 0) {
            if (count == max_generated_digits) return false;
            out.digits[count++] = *p;
        }
        ++position;
    }
    if (first_nonzero < 0) {
        out.count = 0;
        out.exponent = 0;
        return true;
    }
    out.count = count;
    out.exponent = integer_digits - first_nonzero;
    return true;
}

}  // namespace

bool significant_digits(double x, int n, DecimalDigits& out) { return significant(x, n, out); }
bool significant_digits(float x, int n, DecimalDigits& out) { return significant(x, n, out); }
bool fixed_digits(double x, int places, DecimalDigits& out) { return fixed(x, places, out); }
bool fixed_digits(float x, int places, DecimalDigits& out) { return fixed(x, places, out); }

}  // namespace textio
