// Constants of the fast path of sin and cos (sin_cos_fast.h), shared with the
// vector versions. Only constants here: the vector files are compiled with
// other instruction sets and must not share inline functions with the rest.
#pragma once

#include <cstdint>

namespace crmath::detail {

// |x| bit patterns of the fast range [2^-27, 2^13).
inline constexpr std::uint64_t fast_range_low_bits = 0x3e40000000000000ull;   // 2^-27
inline constexpr std::uint64_t fast_range_high_bits = 0x40c0000000000000ull;  // 2^13
// and of the wide range [2^13, 2^16), reduced with a five-part pi/256.
inline constexpr std::uint64_t wide_range_high_bits = 0x40f0000000000000ull;  // 2^16

inline constexpr double round_shifter = 0x1.8p52;
inline constexpr double rounding_test_factor = 0x1p-67;

// Taylor coefficients, rounded to nearest (their errors are in the bound).
inline constexpr double m_inv6 = -1.0 / 6.0;
inline constexpr double inv24 = 1.0 / 24.0;
inline constexpr double inv120 = 1.0 / 120.0;
inline constexpr double inv720 = 1.0 / 720.0;
inline constexpr double inv5040 = 1.0 / 5040.0;
inline constexpr double inv40320 = 1.0 / 40320.0;
inline constexpr double inv362880 = 1.0 / 362880.0;
inline constexpr double inv3628800 = 1.0 / 3628800.0;
inline constexpr double inv39916800 = 1.0 / 39916800.0;

// Index offset: 0 for cos, 128 (a quarter turn) for sin.
inline constexpr unsigned cos_offset = 0;
inline constexpr unsigned sin_offset = 128;

}  // namespace crmath::detail
