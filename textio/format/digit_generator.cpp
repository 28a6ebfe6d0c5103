// Decimal digits of a real, built on std::to_chars, whose scientific and fixed
// forms with a precision are exact and round half to even in this library.
//
// The value is classified by its bit pattern, never by a floating-point
// comparison: the program runs with denormals-are-zero, under which a
// subnormal compares equal to zero and std::to_chars prints it as zero. A
// subnormal is therefore expanded exactly in integer arithmetic, rounded,
// and printed in std::to_chars's own layout, whatever the mode.
#include "textio/format/digit_generator.h"

#include "textio/format/powers_of_ten.h"

#include <array>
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

// A subnormal m * 2^-s is m * 5^s * 10^-s, and m * 5^s is an integer of at
// most 767 decimal digits (m < 2^52, s = 1074: log10(2^52 * 5^1074) < 766.4).
// Its limbs are base 10^9, least significant first: 86 of them.
constexpr std::uint32_t limb_base = 1000000000;
constexpr int max_subnormal_limbs = 86;
constexpr int max_subnormal_digits = 9 * max_subnormal_limbs;

// The digits of m * 2^-s as 0.digits times ten to the power exponent.
struct ExactDecimal {
    char digits[max_subnormal_digits];
    int count = 0;
    int exponent = 0;
};

void expand_subnormal(std::uint64_t m, int s, ExactDecimal& out) {
    std::uint32_t limbs[max_subnormal_limbs] = {};
    int used = 0;
    for (; m != 0; m /= limb_base) limbs[used++] = static_cast<std::uint32_t>(m % limb_base);
    // Times 5^13 = 1220703125 (below 2^31) at a time: a limb product plus
    // carry stays below 10^9 * 2^31 + 2^31, far inside 64 bits.
    for (int left = s; left > 0; left -= 13) {
        std::uint64_t factor = 1;
        for (int k = 0; k < (left < 13 ? left : 13); ++k) factor *= 5;
        std::uint64_t carry = 0;
        for (int i = 0; i < used; ++i) {
            const std::uint64_t product = limbs[i] * factor + carry;
            limbs[i] = static_cast<std::uint32_t>(product % limb_base);
            carry = product / limb_base;
        }
        for (; carry != 0; carry /= limb_base) limbs[used++] = static_cast<std::uint32_t>(carry % limb_base);
    }
    out.count = 0;
    for (int i = used - 1; i >= 0; --i) {
        char group[9];
        std::uint32_t limb = limbs[i];
        for (int k = 8; k >= 0; --k, limb /= 10) group[k] = static_cast<char>('0' + limb % 10);
        int k = 0;
        if (i == used - 1)
            while (group[k] == '0') ++k;
        for (; k < 9; ++k) out.digits[out.count++] = group[k];
    }
    out.exponent = out.count - s;
}

// Keeps the first `keep` digits (keep >= 0), rounded to nearest from the
// exact rest, ties to the even digit (the digit before the first is 0). A
// carry out of the first digit leaves the single digit 1 and raises the
// exponent.
void round_exact(ExactDecimal& x, int keep) {
    if (keep >= x.count) return;
    const char first_dropped = x.digits[keep];
    bool rest_nonzero = false;
    for (int i = keep + 1; i < x.count && !rest_nonzero; ++i) rest_nonzero = x.digits[i] != '0';
    const bool odd = keep > 0 && (x.digits[keep - 1] - '0') % 2 == 1;
    const bool up = first_dropped > '5' || (first_dropped == '5' && (rest_nonzero || odd));
    x.count = keep;
    if (!up) return;
    int i = keep - 1;
    for (; i >= 0 && x.digits[i] == '9'; --i) x.digits[i] = '0';
    if (i >= 0) {
        ++x.digits[i];
        return;
    }
    x.digits[0] = '1';
    x.count = keep > 0 ? keep : 1;
    ++x.exponent;
}

// m * 2^-s printed as std::to_chars prints a value in the given form; the
// end of the text, or null when it does not fit.
char* print_subnormal(std::uint64_t m, int s, std::chars_format form, int precision, char* text, char* last) {
    ExactDecimal x;
    expand_subnormal(m, s, x);
    char* p = text;
    if (form == std::chars_format::scientific) {
        round_exact(x, precision + 1);
        if (last - p < precision + 8) return nullptr;
        for (int i = 0; i <= precision; ++i) {
            *p++ = i < x.count ? x.digits[i] : '0';
            if (i == 0 && precision > 0) *p++ = '.';
        }
        const int power = x.exponent - 1;  // negative for every subnormal
        *p++ = 'e';
        *p++ = power < 0 ? '-' : '+';
        return std::to_chars(p, last, power < 0 ? -power : power).ptr;
    }
    // Fixed: the digit i (from 0) weighs 10^(exponent - 1 - i), so it is the
    // (i + 1 - exponent)-th place after the point; places beyond `precision`
    // are rounded away. Every subnormal is below 1/2, so the integer part
    // stays 0; a value below a tenth of the last place rounds to 0.
    if (precision + x.exponent < 0) {
        x.count = 0;
    } else {
        round_exact(x, precision + x.exponent);
    }
    if (last - p < precision + 2) return nullptr;
    *p++ = '0';
    if (precision == 0) return p;
    *p++ = '.';
    for (int place = 1; place <= precision; ++place) {
        const int i = place - 1 + x.exponent;
        *p++ = i >= 0 && i < x.count ? x.digits[i] : '0';
    }
    return p;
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
        return print_subnormal(mantissa, -L::subnormal_scale, form, precision, text, text + text_capacity);
    } else {
        *kind = Class::normal;
        const typename L::Bits positive = bits & ~(typename L::Bits{1} << (sizeof bits * 8 - 1));
        Real magnitude;
        std::memcpy(&magnitude, &positive, sizeof magnitude);
        result = std::to_chars(text, text + text_capacity, magnitude, form, precision);
    }
    return result.ec == std::errc{} ? result.ptr : nullptr;
}

// ---- the short path: up to 17 digits of a normal value ----------------------
//
// |x| = m 2^e exactly (m below 2^53). With 10^(E0 - 1) <= |x| < 10^(E0 + 1)
// and k = n - E0, y = |x| 10^k lies in [10^(n-1), 10^(n+1)), below 2^60, and
// is formed as m P 2^(e+q) from the table's P 2^q <= 10^k: a product of 192
// bits whose last s = -(e + q) bits (at least 90, at most 182) are y's
// fraction. P falls short of 10^k by less than 2^-127 of itself, so the
// product falls short of y by less than y 2^-127 < 2^-67, and the rounding
// is decided from the fraction unless it lies within 2^-64 of a half (a
// tie, which an exact y may hit, among them): those values, and everything
// else (more than 17 digits, a power outside the table, a subnormal), take
// the exact path below.

constexpr int short_path_digits = 17;

constexpr auto powers_of_ten_below_2_64 = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

constexpr std::uint64_t power_of_ten(int n) { return powers_of_ten_below_2_64[static_cast<std::size_t>(n)]; }

// y = m 10^k 2^e: its integer part, and the first 128 bits of its fraction
// (the fraction times 2^128, cut). False when the shift falls outside the
// product.
bool scaled(std::uint64_t m, int e, int k, std::uint64_t* integer, unsigned __int128* fraction) {
    const detail::PowerOfTen& p = detail::powers_of_ten[static_cast<std::size_t>(k - detail::min_power)];
    const int s = -(e + p.q);
    if (s < 66 || s > 190) return false;
    // r = m (high 2^64 + low): three limbs r2 r1 r0.
    const unsigned __int128 low_product = static_cast<unsigned __int128>(m) * p.low;
    const unsigned __int128 high_product = static_cast<unsigned __int128>(m) * p.high + (low_product >> 64);
    const std::uint64_t r0 = static_cast<std::uint64_t>(low_product);
    // The integer part is r >> s; shifted left by c = 192 - s (2 .. 126)
    // and cut to 192 bits, r's last two limbs hold the fraction's first 128
    // bits.
    const int c = 192 - s;
    const unsigned __int128 top = high_product;  // r2 r1, that is r >> 64
    const unsigned __int128 spill = c >= 64 ? static_cast<unsigned __int128>(r0) << (c - 64)
                                            : static_cast<unsigned __int128>(r0 >> (64 - c));
    *fraction = (top << c) | spill;
    *integer = static_cast<std::uint64_t>(top >> (128 - c));
    return true;
}

// |x| = m 2^e, between 2^b and 2^(b+1), rounded to n <= 17 significant
// digits; false for the exact path.
bool short_significant(std::uint64_t m, int e, int b, int n, DecimalDigits& out) {
    if (n > short_path_digits) return false;
    // floor(b log10 2): 78913 / 2^18 falls short of log10 2 by 2^-20.3, too
    // little to move the floor for any |b| below 1200, which holds every
    // binary exponent of a normal double (the tests take each one).
    const int E0 = ((b * 78913) >> 18) + 1;
    int k = n - E0;
    std::uint64_t integer = 0;
    unsigned __int128 fraction = 0;
    for (int attempt = 0;; ++attempt) {
        if (k < detail::min_power || k > detail::max_power || !scaled(m, e, k, &integer, &fraction)) return false;
        if (integer < power_of_ten(n)) break;
        if (attempt == 1) return false;
        --k;  // |x| >= 10^E0: one digit more before the point
    }
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << 127;
    const unsigned __int128 margin = static_cast<unsigned __int128>(1) << 64;
    if (fraction > half - margin && fraction < half + margin) return false;
    if (fraction >= half + margin) ++integer;
    if (integer == power_of_ten(n)) {  // a carry out of the first digit
        integer = power_of_ten(n - 1);
        --k;
    }
    // Two digits a division, from the last.
    int i = n;
    for (; i >= 2; i -= 2) {
        const auto pair = static_cast<unsigned>(integer % 100);
        integer /= 100;
        out.digits[i - 1] = static_cast<char>('0' + pair % 10);
        out.digits[i - 2] = static_cast<char>('0' + pair / 10);
    }
    if (i == 1) out.digits[0] = static_cast<char>('0' + integer);
    out.count = n;
    out.exponent = n - k;
    return true;
}

// The short path for a normal value, by its bits: the biased exponent's
// lowest normal value 1 weighs the same as the subnormals' lowest bit.
template <typename Real>
bool short_significant(Real x, int n, DecimalDigits& out) {
    using L = Layout<Real>;
    typename L::Bits bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = static_cast<int>(bits >> L::mantissa_bits) & L::exponent_mask;
    if (biased == 0 || biased == L::exponent_mask) return false;
    constexpr std::uint64_t hidden = std::uint64_t{1} << L::mantissa_bits;
    const std::uint64_t m = (static_cast<std::uint64_t>(bits) & (hidden - 1)) | hidden;
    const int e = biased - 1 + L::subnormal_scale;
    return short_significant(m, e, e + L::mantissa_bits, n, out);
}

template <typename Real>
bool significant(Real x, int n, DecimalDigits& out) {
    if (n < 1 || n > max_generated_digits) return false;
    if (short_significant(x, n, out)) return true;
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
