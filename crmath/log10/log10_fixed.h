// Multi-word fixed-point arithmetic for the accurate path of crmath::log10.
// Integer operations only (64-bit words, 128-bit products), so the results
// do not depend on the floating-point mode or the processor.
//
// A fraction of n words is the number sum f[k] * 2^(-64 (k+1)), k = 0..n-1,
// most significant word first. A signed value of W fraction words has one
// more word in front, the integer part, and is kept in two's complement over
// all W + 1 words.
#pragma once

#include <bit>
#include <cstdint>

namespace crmath::log10_detail {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// out = the first nout words of the exact product a * b (a of na words, b of
// nb words, nout <= na + nb); the truncation error is below one unit of the
// last word kept. out may not overlap a or b.
template <int na, int nb, int nout>
inline void fraction_product(const u64* a, const u64* b, u64* out) {
    static_assert(nout <= na + nb);
    u64 prod[na + nb] = {};  // little-endian
    for (int i = 0; i < na; ++i) {
        const u64 ai = a[na - 1 - i];
        u64 carry = 0;
        for (int j = 0; j < nb; ++j) {
            const u128 t = static_cast<u128>(ai) * b[nb - 1 - j] + prod[i + j] + carry;
            prod[i + j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        prod[i + nb] = carry;
    }
    const int n = na + nb;
    for (int k = 0; k < nout; ++k) out[k] = prod[n - 1 - k];
}

// a = a + b over n words (the carry out of the first word is dropped).
inline void add_words(u64* a, const u64* b, int n) {
    u64 carry = 0;
    for (int k = n - 1; k >= 0; --k) {
        const u128 t = static_cast<u128>(a[k]) + b[k] + carry;
        a[k] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
    }
}

// a = a - b over n words, modulo 2^(64 n).
inline void subtract_words(u64* a, const u64* b, int n) {
    u64 borrow = 0;
    for (int k = n - 1; k >= 0; --k) {
        const u64 d = a[k] - b[k] - borrow;
        borrow = (a[k] < b[k] || (a[k] == b[k] && borrow)) ? 1 : 0;
        a[k] = d;
    }
}

// a = -a over n words (two's complement).
inline void negate_words(u64* a, int n) {
    u64 carry = 1;
    for (int k = n - 1; k >= 0; --k) {
        const u128 t = static_cast<u128>(~a[k]) + carry;
        a[k] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
    }
}

// out (n + 1 words: integer part, then n fraction words) = f * m exactly.
inline void fraction_times_integer(const u64* f, int n, u64 m, u64* out) {
    u64 carry = 0;
    for (int k = n - 1; k >= 0; --k) {
        const u128 t = static_cast<u128>(f[k]) * m + carry;
        out[k + 1] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
    }
    out[0] = carry;
}

// The signed value a (n words, the first the integer part, two's
// complement), rounded to the nearest double, ties to even. The value must
// be 0 or of magnitude in [2^-1022, 2^63): a normal double, built from its
// bits without any floating-point operation.
inline double signed_fixed_to_double(const u64* a, int n) {
    u64 mag[16];
    for (int k = 0; k < n; ++k) mag[k] = a[k];
    const bool negative = (mag[0] >> 63) != 0;
    if (negative) negate_words(mag, n);
    int q = 0;
    while (q < n && mag[q] == 0) ++q;
    if (q == n) {
        return std::bit_cast<double>(negative ? (u64{1} << 63) : u64{0});
    }
    const int r = __builtin_clzll(mag[q]);
    // The 64 bits from the leading one on, and whether any bit follows them.
    u64 top = mag[q] << r;
    u64 rest_first = 0;
    if (r != 0 && q + 1 < n) {
        top |= mag[q + 1] >> (64 - r);
        rest_first = mag[q + 1] << r;
    } else if (r == 0 && q + 1 < n) {
        rest_first = mag[q + 1];
    }
    bool sticky = rest_first != 0 || (top & 0x3FFu) != 0;
    for (int k = q + 2; k < n; ++k) sticky = sticky || mag[k] != 0;
    // The leading one has weight 2^(63 - 64 q - r): word 0's lowest bit is
    // 2^0 and each later word is 2^-64 further down.
    int exponent = 63 - 64 * q - r;
    u64 mantissa = top >> 11;  // 53 bits, the leading one at bit 52
    const bool round_bit = ((top >> 10) & 1u) != 0;
    if (round_bit && (sticky || (mantissa & 1u) != 0)) {
        ++mantissa;
        if (mantissa == (u64{1} << 53)) {
            mantissa >>= 1;
            ++exponent;
        }
    }
    const u64 bits = (negative ? (u64{1} << 63) : 0) | (static_cast<u64>(exponent + 1023) << 52) |
                     (mantissa & ((u64{1} << 52) - 1));
    return std::bit_cast<double>(bits);
}

}  // namespace crmath::log10_detail
