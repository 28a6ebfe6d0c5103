// The cosine sum takes its cosines in one batch (and divides by a power-of-two
// Md by multiplying with its exact reciprocal): it must give, bit for bit,
// the sum of cos((j X) / Md) g(j) formed one term at a time in the fixed
// order with the scalar cosine and a true division.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "crmath/crmath.h"
#include "design/design.h"
#include "design/response_math.h"
#include "design_fp_mode.h"

namespace {

design::TapTable taps;
double& g(std::int32_t k) { return taps(k); }
using CosineBatch = DesignFloatingPointMode;

double reference_sum(double X, double Md, std::int32_t N) {
    auto term = [&](std::int32_t j) { return crmath::cos((static_cast<double>(j) * X) / Md) * g(j); };
    if (N <= 0) return 0.0;
    if (N <= 8) {
        double S = 0.0;
        for (std::int32_t j = 1; j <= N; ++j) S += term(j);
        return S;
    }
    const std::int32_t jp = 8 * ((N - 1) / 8) + 1;
    double first = term(1);
    double second = 0.0;
    for (std::int32_t j = 2; j < jp; j += 2) {
        first += term(j);
        second += term(j + 1);
    }
    double S = first + second;
    for (std::int32_t j = jp + 1; j <= N; ++j) S += term(j);
    return S;
}

TEST_F(CosineBatch, MatchesTheTermByTermSum) {
    for (int k = 0; k <= design::max_tap_index; ++k) g(k) = 1.0 / (1.0 + k) - 0.3 * (k % 7);
    const double Mds[] = {1.0, 2.0, 4.0, 16.0, 512.0, -4.0, 3.0, 6.0, 0x1p-1000};
    const double Xs[] = {0.0, 1e-3, 0.0981747704246810, 1.0, 3.0, 100.0, 12345.678, -2.5};
    const std::int32_t Ns[] = {1, 8, 9, 16, 17, 100, 512};
    for (const double Md : Mds) {
        for (const double X : Xs) {
            for (const std::int32_t N : Ns) {
                const double got = design::cosine_sum(X, Md, N, taps.centre());
                const double want = reference_sum(X, Md, N);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
                    << "Md " << Md << " X " << X << " N " << N;
            }
        }
    }
}

// The levels of several points computed side by side: each is, bit for
// bit, the level of its point alone, whatever the count (groups and the
// rest), N (the short sum, pairs with and without a tail) and Md.
TEST_F(CosineBatch, LevelsSideBySideEqualOneByOne) {
    for (int k = 0; k <= design::max_tap_index; ++k) g(k) = 1.0 / (1.0 + k) - 0.3 * (k % 7);
    const float F[] = {0.0f, 12.5f, 37.5f, 100.0f, 333.3f, 1200.0f, 2399.0f, 9000.0f, 0.001f, 19200.0f, 7.0f};
    const double T = static_cast<double>(1.0f / 2400.0f);
    const double Mds[] = {4.0, 16.0, 3.0};
    const std::int32_t Ns[] = {0, 1, 8, 9, 17, 512};
    static design::LevelScratch scratch;
    for (const double Md : Mds) {
        for (const std::int32_t N : Ns) {
            for (std::int64_t count : {1, 3, 4, 5, 11}) {
                double level[11];
                design::levels_at(F, level, count, T, Md, N, taps.centre(), scratch);
                for (std::int64_t n = 0; n < count; ++n) {
                    const double want = design::level_at(F[n], T, Md, N, taps.centre());
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(level[n]), std::bit_cast<std::uint64_t>(want))
                        << "Md " << Md << " N " << N << " count " << count << " point " << n;
                }
            }
        }
    }
}

}  // namespace
