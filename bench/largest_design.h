// The largest accepted design, which the benchmarks run: FS 2400, M 16,
// L 32, ALPHA 0.25 (1025 taps; 5126 response points of 512 cosine terms
// each), and what its response phase works on.
#pragma once

#include <cstdint>
#include <vector>

#include "design/pulse_math.h"
#include "design/response_math.h"

namespace largest_design {

inline constexpr float FS = 2400.0f;
inline constexpr std::int32_t M = 16;
inline constexpr std::int32_t L = 32;
inline constexpr std::int32_t N = M * L;
inline constexpr float ALPHA = 0.25f;

inline double symbol_period() { return static_cast<double>(1.0f / FS); }

// The frequencies of the response grid in the phase's order: F = F + DF from 0.
inline std::vector<float> grid_frequencies() {
    const design::ResponseGrid grid = design::response_grid(FS, M, N);
    std::vector<float> F(static_cast<std::size_t>(grid.NF));
    float f = 0.0f;
    for (float& point : F) {
        point = f;
        f = f + grid.DF;
    }
    return F;
}

// Every cosine argument of the response phase, (j X) / Md for each point
// and j = 1..N (2,624,512 of them).
inline std::vector<double> cosine_arguments() {
    const double Md = design::real_M(M);
    std::vector<double> args;
    for (const float F : grid_frequencies()) {
        const double X = design::angle_step(symbol_period(), F);
        for (std::int32_t j = 1; j <= N; ++j) args.push_back((static_cast<double>(j) * X) / Md);
    }
    return args;
}

}  // namespace largest_design
