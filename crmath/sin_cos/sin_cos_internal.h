// Internal entry points of sin and cos, for the vector cosine and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace crmath::detail {

// The accurate path alone, for any finite |x| >= 2^-27: the correctly
// rounded sin (is_sin) or cos of x. *level (if given) receives the number of
// 64-bit fraction words that decided (3 or 6; 0 would mean undecided).
double accurate_sin_cos(double x, bool is_sin, int* level);

// Which step decided a result.
enum class SinCosPath { special, tiny, fast, accurate };
SinCosPath sin_cos_path(double x, bool is_sin);

// cos_many with a chosen vector width: 1 (scalar), 4 (AVX2) or 8 (AVX-512).
// The caller makes sure the processor has the instructions.
void cos_many_width(const double* x, double* y, std::size_t n, int width);
void cos_many_avx2(const double* x, double* y, std::size_t n);
// The scalar cos of each element, and of the lanes named by the set bits of
// `lanes` (bit i: element i); compiled for the baseline instruction set, so
// the vector versions can call them.
void cos_many_scalar(const double* x, double* y, std::size_t n);
void cos_lanes(unsigned lanes, const double* x, double* y);
void cos_many_avx512(const double* x, double* y, std::size_t n);

// The cosines of (j X[p]) / Md (or (j X[p]) * (1/Md) when by_reciprocal, Md
// being +-2^k) for the four lanes p = 0..3 and j = 1..N (N <= 512), by
// rotation (cos_progression_avx2.h): y[4 (j - 1) + p], each bit for bit
// crmath::cos. False, with y untouched, where the rotation does not apply
// (a lane outside its range, or built without AVX2); the caller makes sure
// the processor has AVX2 and FMA.
bool cos_progression_avx2(const double* X, double Md, bool by_reciprocal, std::int32_t N, double* y);

// The widest width this processor supports (8, 4 or 1).
int cos_many_best_width();

}  // namespace crmath::detail
