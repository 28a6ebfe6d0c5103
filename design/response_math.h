// The filter's zero-phase amplitude and level on the response grid, from the
// taps g(0..N). No I/O.
#pragma once

#include <cstdint>

#include "design/tap_table.h"

namespace design {

// The frequency step DF (single precision) and the number of points NF.
struct ResponseGrid {
    float DF = 0.0f;
    std::int64_t NF = 0;
};

// DF = M*FS / (10 NTAPS) and the trip count of the loop from 0 to M*FS/2 in
// steps of DF; NF is 0 when that count is NaN, infinite or out of range.
ResponseGrid response_grid(float FS, std::int32_t M, std::int32_t N);

// The angle step X at frequency F: (TWOPI * T) * F.
double angle_step(double T, float F);

// g points at g(0): g[j] is g(j) for j = 0..N.

// The cosine sum S = sum over j = 1..N of cos((j X) / Md) g(j), in the fixed
// summation order (pairs of an even and an odd index for N >= 9, then the
// rest one by one). Requires N <= 512.
double cosine_sum(double X, double Md, std::int32_t N, const double* g);

// The amplitude H = (g(0) + S) + S.
double amplitude(double X, double Md, std::int32_t N, const double* g);

// The level in decibels, log10(|H|) * 20, at frequency F.
double level_at(float F, double T, double Md, std::int32_t N, const double* g);

// The levels at F[0..count-1], each the same as level_at's, computed
// levels_side_by_side points at a time (faster than one by one). With AVX2
// the four points' arguments, cosines and sums stay in registers
// (cosine_sums_avx2.h); otherwise the cosines go through the caller's
// scratch storage (16 KiB: too much for the stack of a thread under a small
// stack limit).
inline constexpr int levels_side_by_side = 4;
struct LevelScratch {
    alignas(64) double c[levels_side_by_side][max_tap_index];
};
void levels_at(const float* F, double* level, std::int64_t count, double T, double Md, std::int32_t N,
               const double* g, LevelScratch& scratch);

// The same for any N >= 0 (beyond the dialogue's 512 too), each level
// computed as levels_at computes it. `cosines` holds
// levels_side_by_side * max(N, 1) doubles of working storage.
void levels_at_any(const float* F, double* level, std::int64_t count, double T, double Md, std::int32_t N,
                   const double* g, double* cosines);

// The level as written: relative to the level at F = 0, the grid's first
// point. Fed every point in order.
struct LevelReference {
    double reference = 0.0;
    double relative(float F, double level) {
        if (F == 0.0f) reference = level;
        return level - reference;
    }
};

}  // namespace design
