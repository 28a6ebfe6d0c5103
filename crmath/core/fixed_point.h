// Multi-word fixed-point arithmetic for the accurate paths of sin, cos and
// log10. Integer operations only (64-bit words, 128-bit products), so the
// results depend neither on the floating-point mode nor on the processor.
//
// A Fixed<W> is one integer word and W fraction words of 64 bits, most
// significant first, the order of the generated tables: w[0] is the integer
// part and w[k] holds the bits of weights 2^-(64k-63) .. 2^-64k. Its value
// is the (W+1)-word integer A times the unit u = 2^-64W. Sums, differences
// and negations are taken modulo 2^(64 (W+1)), that is modulo 2^64 in the
// value, so a signed value is held in two's complement over all W + 1 words
// and an unsigned one is below 2^64.
//
// Bounds, stated once for every user: a sum, difference, negation or
// product by a small integer is exact (modulo 2^64 in the value); a product
// of two values is floor(A B / 2^64W), a quotient by a small integer
// floor(A / d), each below its exact value by less than one unit u. Every
// operation is a function of the integers alone, the same whatever the
// machine.
#pragma once

#include <bit>
#include <cstdint>

namespace crmath::detail {

using u128 = unsigned __int128;

template <int W>
struct Fixed {
    static_assert(W >= 1 && W <= 15, "the unit 2^-64W must stay a normal double");
    std::uint64_t w[W + 1];  // w[0] is the integer part
};

template <int W>
inline bool fixed_is_zero(const Fixed<W>& a) {
    for (int k = 0; k <= W; ++k)
        if (a.w[k]) return false;
    return true;
}

// a < b, both unsigned.
template <int W>
inline bool fixed_less(const Fixed<W>& a, const Fixed<W>& b) {
    for (int k = 0; k <= W; ++k)
        if (a.w[k] != b.w[k]) return a.w[k] < b.w[k];
    return false;
}

template <int W>
inline Fixed<W> fixed_add(const Fixed<W>& a, const Fixed<W>& b) {
    Fixed<W> r;
    u128 carry = 0;
    for (int k = W; k >= 0; --k) {
        u128 s = static_cast<u128>(a.w[k]) + b.w[k] + carry;
        r.w[k] = static_cast<std::uint64_t>(s);
        carry = s >> 64;
    }
    return r;
}

template <int W>
inline Fixed<W> fixed_sub(const Fixed<W>& a, const Fixed<W>& b) {
    Fixed<W> r;
    std::uint64_t borrow = 0;
    for (int k = W; k >= 0; --k) {
        std::uint64_t d = a.w[k] - b.w[k];
        std::uint64_t b1 = a.w[k] < b.w[k];
        std::uint64_t d2 = d - borrow;
        std::uint64_t b2 = d < borrow;
        r.w[k] = d2;
        borrow = b1 | b2;
    }
    return r;
}

// -a, two's complement.
template <int W>
inline Fixed<W> fixed_negate(const Fixed<W>& a) {
    Fixed<W> r;
    u128 carry = 1;
    for (int k = W; k >= 0; --k) {
        u128 t = static_cast<u128>(~a.w[k]) + carry;
        r.w[k] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    return r;
}

// Truncated product of unsigned values: floor(A B / 2^64W), the words of
// weights u .. 2^63 of the full product (the words above are zero whenever
// the product is below 2^64, which every caller makes sure of).
template <int W>
inline Fixed<W> fixed_mul(const Fixed<W>& a, const Fixed<W>& b) {
    std::uint64_t prod[2 * W + 2] = {};  // least significant first
    for (int i = 0; i <= W; ++i) {
        const std::uint64_t ai = a.w[W - i];
        if (ai == 0) continue;
        u128 carry = 0;
        for (int j = 0; j <= W; ++j) {
            u128 t = static_cast<u128>(ai) * b.w[W - j] + prod[i + j] + carry;
            prod[i + j] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        prod[i + W + 1] = static_cast<std::uint64_t>(carry);
    }
    Fixed<W> r;
    for (int k = 0; k <= W; ++k) r.w[k] = prod[2 * W - k];
    return r;
}

// a m, exactly (modulo 2^64 in the value).
template <int W>
inline Fixed<W> fixed_mul_small(const Fixed<W>& a, std::uint64_t m) {
    Fixed<W> r;
    u128 carry = 0;
    for (int k = W; k >= 0; --k) {
        u128 t = static_cast<u128>(a.w[k]) * m + carry;
        r.w[k] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    return r;
}

// Truncated quotient of an unsigned value by a positive integer.
template <int W>
inline Fixed<W> fixed_div_small(const Fixed<W>& a, std::uint64_t d) {
    Fixed<W> r;
    u128 rem = 0;
    for (int k = 0; k <= W; ++k) {
        u128 cur = (rem << 64) | a.w[k];
        r.w[k] = static_cast<std::uint64_t>(cur / d);
        rem = cur % d;
    }
    return r;
}

// A table value stored as an integer word and N - 1 fraction words, most
// significant first, truncated to W fraction words (W < N).
template <int W, int N>
inline Fixed<W> fixed_from_words(const std::uint64_t (&t)[N]) {
    static_assert(W < N);
    Fixed<W> r;
    for (int k = 0; k <= W; ++k) r.w[k] = t[k];
    return r;
}

// A table fraction of N words, most significant first, truncated to W words
// (W <= N); the integer part is 0.
template <int W, int N>
inline Fixed<W> fixed_from_fraction(const std::uint64_t (&t)[N]) {
    static_assert(W <= N);
    Fixed<W> r;
    r.w[0] = 0;
    for (int k = 1; k <= W; ++k) r.w[k] = t[k - 1];
    return r;
}

// The unsigned value a rounded to the nearest double, ties to even; +0 for
// zero. Every nonzero value lies in [2^-64W, 2^64), so the result is a
// normal double, built from its bits without any floating-point operation.
template <int W>
inline double fixed_to_double(const Fixed<W>& a) {
    int q = 0;
    while (q <= W && a.w[q] == 0) ++q;
    if (q > W) return 0.0;
    const int r = std::countl_zero(a.w[q]);
    // The 64 bits from the leading one on, and the 64 bits after them.
    std::uint64_t top = a.w[q] << r;
    std::uint64_t rest = 0;
    if (q < W) {
        if (r != 0) {
            top |= a.w[q + 1] >> (64 - r);
            rest = a.w[q + 1] << r;
        } else {
            rest = a.w[q + 1];
        }
    }
    bool sticky = rest != 0 || (top & 0x3ffu) != 0;
    for (int k = q + 2; k <= W && !sticky; ++k) sticky = a.w[k] != 0;
    // The leading one is bit 63 - r of word q, of weight 2^(63 - r - 64q).
    int exponent = 63 - r - 64 * q;
    std::uint64_t mantissa = top >> 11;  // 53 bits, the leading one at bit 52
    const bool round_bit = ((top >> 10) & 1u) != 0;
    if (round_bit && (sticky || (mantissa & 1u) != 0)) {
        ++mantissa;
        if (mantissa == (std::uint64_t{1} << 53)) {
            mantissa >>= 1;
            ++exponent;
        }
    }
    return std::bit_cast<double>((static_cast<std::uint64_t>(exponent + 1023) << 52) |
                                 (mantissa & ((std::uint64_t{1} << 52) - 1)));
}

// The two's-complement value a rounded to the nearest double, ties to even.
template <int W>
inline double signed_fixed_to_double(const Fixed<W>& a) {
    if ((a.w[0] >> 63) == 0) return fixed_to_double(a);
    const double magnitude = fixed_to_double(fixed_negate(a));
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | (std::uint64_t{1} << 63));
}

}  // namespace crmath::detail
