// The cosine sums of four response points at once, fused on the AVX2 vector
// units: the arguments, their cosines and the sums in registers, with the
// operations of the scalar cosine sums (response_math.cpp) lane by lane, so
// each sum has the same bits.
#pragma once

#include <cstdint>

namespace design::detail {

// True when the processor runs the AVX2 version (and it was compiled).
bool cosine_sums_avx2_usable();

// S[p] = sum over j = 1..N of cos(c_j) g(j) for p = 0..3, with
// c_j = (j X[p]) * (1/Md) when by_reciprocal (Md = +-2^k) and (j X[p]) / Md
// otherwise, summed in the order of cosine_sum (response_math.h).
// g points at g(0); N <= 512.
void cosine_sums_avx2(const double* X, double Md, bool by_reciprocal, std::int32_t N, const double* g, double* S);

}  // namespace design::detail
