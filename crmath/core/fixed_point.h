// Unsigned fixed-point numbers for the accurate path of sin and cos: one
// integer word and L fraction words of 64 bits, least significant first, so
// a value is the (L+1)-word integer times u = 2^-64L. Every operation either
// is exact or truncates, erring by less than one unit u toward zero.
#pragma once

#include <bit>
#include <cstdint>

namespace crmath::detail {

using u128 = unsigned __int128;

template <int L>
struct Fixed {
    std::uint64_t w[L + 1];  // w[L] is the integer part
};

template <int L>
inline Fixed<L> fixed_zero() {
    Fixed<L> r{};
    return r;
}

template <int L>
inline bool fixed_is_zero(const Fixed<L>& a) {
    for (int i = 0; i <= L; ++i)
        if (a.w[i]) return false;
    return true;
}

template <int L>
inline Fixed<L> fixed_add(const Fixed<L>& a, const Fixed<L>& b) {
    Fixed<L> r;
    u128 carry = 0;
    for (int i = 0; i <= L; ++i) {
        u128 s = static_cast<u128>(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<std::uint64_t>(s);
        carry = s >> 64;
    }
    return r;
}

// a - b for a >= b.
template <int L>
inline Fixed<L> fixed_sub(const Fixed<L>& a, const Fixed<L>& b) {
    Fixed<L> r;
    std::uint64_t borrow = 0;
    for (int i = 0; i <= L; ++i) {
        std::uint64_t d = a.w[i] - b.w[i];
        std::uint64_t b1 = a.w[i] < b.w[i];
        std::uint64_t d2 = d - borrow;
        std::uint64_t b2 = d < borrow;
        r.w[i] = d2;
        borrow = b1 | b2;
    }
    return r;
}

template <int L>
inline bool fixed_less(const Fixed<L>& a, const Fixed<L>& b) {
    for (int i = L; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
    return false;
}

// Truncated product: floor(A B / 2^64L) for the integers A, B of a and b.
// The values stay below 2, so the top words of the full product are zero.
template <int L>
inline Fixed<L> fixed_mul(const Fixed<L>& a, const Fixed<L>& b) {
    std::uint64_t prod[2 * L + 2] = {};
    for (int i = 0; i <= L; ++i) {
        if (a.w[i] == 0) continue;
        u128 carry = 0;
        for (int j = 0; j <= L; ++j) {
            u128 t = static_cast<u128>(a.w[i]) * b.w[j] + prod[i + j] + carry;
            prod[i + j] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        prod[i + L + 1] = static_cast<std::uint64_t>(carry);
    }
    Fixed<L> r;
    for (int k = 0; k <= L; ++k) r.w[k] = prod[k + L];
    return r;
}

// Truncated quotient by a small positive integer.
template <int L>
inline Fixed<L> fixed_div_small(const Fixed<L>& a, std::uint64_t d) {
    Fixed<L> r;
    u128 rem = 0;
    for (int i = L; i >= 0; --i) {
        u128 cur = (rem << 64) | a.w[i];
        r.w[i] = static_cast<std::uint64_t>(cur / d);
        rem = cur % d;
    }
    return r;
}

// A table value stored as 1 + W words, most significant first (integer
// word, then fraction words), truncated to L fraction words (L <= W).
template <int L, int W>
inline Fixed<L> fixed_from_table(const std::uint64_t (&t)[W + 1]) {
    Fixed<L> r;
    for (int k = 0; k <= L; ++k) r.w[L - k] = t[k];
    return r;
}

// The double nearest to a (ties to even), for a value a >= 2^-(64L - 64)
// (so that the top nonzero word is not the lowest one); every result is a
// normal double since 64L <= 384.
template <int L>
inline double fixed_to_double(const Fixed<L>& a) {
    int t = L;
    while (t > 0 && a.w[t] == 0) --t;
    int lz = std::countl_zero(a.w[t]);
    std::uint64_t top = a.w[t] << lz;
    bool sticky = false;
    if (t > 0) {
        if (lz) top |= a.w[t - 1] >> (64 - lz);
        sticky = lz ? (a.w[t - 1] << lz) != 0 : a.w[t - 1] != 0;
        for (int i = t - 2; i >= 0 && !sticky; --i) sticky = a.w[i] != 0;
    }
    std::uint64_t mant = top >> 11;
    std::uint64_t rest = top & 0x7ff;
    if (rest > 0x400 || (rest == 0x400 && (sticky || (mant & 1)))) ++mant;
    int msb = 64 * t + 63 - lz;            // weight 2^(msb - 64L)
    int e = msb - 52 - 64 * L;             // mant * 2^e
    double scale = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + e) << 52);
    return static_cast<double>(mant) * scale;
}

}  // namespace crmath::detail
