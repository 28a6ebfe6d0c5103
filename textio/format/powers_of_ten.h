// Powers of ten to 128 bits, for the digit generator's short path:
// 10^k >= P 2^q > 10^k (1 - 2^-127) with P in [2^127, 2^128), for
// k = min_power .. max_power, computed by the compiler.
//
// For k >= 0, 10^k is formed exactly and cut to its first 128 bits. For
// k < 0, floor(2^640 / 10^-k) is formed by -k exact floor divisions by ten
// (floor(floor(a / b) / c) = floor(a / (b c))) and cut the same way; each
// cut drops less than one unit of P's last place, so P 2^q never exceeds
// 10^k and falls short of it by less than 2^-127 of itself.
#pragma once

#include <array>
#include <cstdint>

namespace textio::detail {

inline constexpr int min_power = -64;  // 10^-64 needs 213 bits of 2^640
inline constexpr int max_power = 96;   // 10^96 < 2^320

struct PowerOfTen {
    std::uint64_t high;  // P = high 2^64 + low
    std::uint64_t low;
    int q;
};

namespace powers {

// A number of 11 limbs of 64 bits, least significant first: room for 2^640.
using Big = std::array<std::uint64_t, 11>;

constexpr int bit_length(const Big& a) {
    for (int i = static_cast<int>(a.size()) - 1; i >= 0; --i) {
        if (a[i] != 0) {
            int bits = 64;
            while ((a[i] >> (bits - 1)) == 0) --bits;
            return 64 * i + bits;
        }
    }
    return 0;
}

constexpr bool bit(const Big& a, int i) { return i >= 0 && ((a[i / 64] >> (i % 64)) & 1u) != 0; }

// The first 128 bits of a, as P 2^shift; a has at least 128 bits.
constexpr PowerOfTen first_128_bits(const Big& a, int extra_shift) {
    const int length = bit_length(a);
    PowerOfTen p{0, 0, length - 128 + extra_shift};
    for (int i = 0; i < 128; ++i) {
        const bool b = bit(a, length - 1 - i);
        if (i < 64) {
            p.high = (p.high << 1) | (b ? 1u : 0u);
        } else {
            p.low = (p.low << 1) | (b ? 1u : 0u);
        }
    }
    return p;
}

constexpr void times_ten(Big& a) {
    unsigned __int128 carry = 0;
    for (std::uint64_t& limb : a) {
        const unsigned __int128 product = static_cast<unsigned __int128>(limb) * 10u + carry;
        limb = static_cast<std::uint64_t>(product);
        carry = product >> 64;
    }
}

constexpr void divided_by_ten(Big& a) {
    unsigned __int128 rest = 0;
    for (int i = static_cast<int>(a.size()) - 1; i >= 0; --i) {
        const unsigned __int128 current = (rest << 64) | a[i];
        a[i] = static_cast<std::uint64_t>(current / 10u);
        rest = current % 10u;
    }
}

constexpr PowerOfTen power(int k) {
    Big a{};
    if (k >= 0) {
        // 10^k at or above 2^128 is cut; below, it is widened to 128 bits.
        a[2] = 1;  // 2^128, divided out again through q
        for (int i = 0; i < k; ++i) times_ten(a);
        return first_128_bits(a, -128);
    }
    a[10] = 1;  // 2^640
    for (int i = 0; i < -k; ++i) divided_by_ten(a);
    return first_128_bits(a, -640);
}

constexpr auto table() {
    std::array<PowerOfTen, max_power - min_power + 1> t{};
    for (int k = min_power; k <= max_power; ++k) t[static_cast<std::size_t>(k - min_power)] = power(k);
    return t;
}

}  // namespace powers

inline constexpr auto powers_of_ten = powers::table();

// Spot checks of the table: exact powers and the cut ones.
static_assert(powers_of_ten[0 - min_power].high == 0x8000000000000000u && powers_of_ten[0 - min_power].low == 0 &&
              powers_of_ten[0 - min_power].q == -127);
static_assert(powers_of_ten[1 - min_power].high == 0xA000000000000000u && powers_of_ten[1 - min_power].q == -124);
// 10^-1 = 0.1999...9A (hex) 2^-3: cut, the last digit is 9, not A.
static_assert(powers_of_ten[-1 - min_power].high == 0xCCCCCCCCCCCCCCCCu &&
              powers_of_ten[-1 - min_power].low == 0xCCCCCCCCCCCCCCCCu && powers_of_ten[-1 - min_power].q == -131);

}  // namespace textio::detail
