// The cosines of a progression by rotation give the bits of the scalar
// crmath::cos of each (j X) / Md, under the program's floating-point mode:
// every cosine of the largest design's response, random arguments over the
// whole range for every kind of Md, cosines next to zero (which the
// rounding test leaves to the scalar function), and the lanes it must
// refuse.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "crmath/crmath.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "sin_cos_reference.h"

using namespace sin_cos_test;

namespace {

bool has_avx2() { return crmath::detail::cos_many_best_width() >= 4; }

bool power_of_two(double Md) {
    int exponent;
    return std::fabs(std::frexp(Md, &exponent)) == 0.5;
}

// The argument as the design forms it.
double argument(double X, double Md, std::int32_t j) {
    const double jX = static_cast<double>(j) * X;
    return power_of_two(Md) ? jX * (1.0 / Md) : jX / Md;
}

// The progression's cosines of four lanes under flush-to-zero and
// denormals-are-zero; false where it refuses them.
bool progression(const double (&X)[4], double Md, std::int32_t N, std::vector<double>& y) {
    y.assign(4 * static_cast<std::size_t>(N), 0.0);
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | (1u << 15) | (1u << 6));
    const bool done = crmath::detail::cos_progression_avx2(X, Md, power_of_two(Md), N, y.data());
    _mm_setcsr(saved);
    return done;
}

// Every cosine of the group against the scalar function; the mismatches.
long mismatches_in(const double (&X)[4], double Md, std::int32_t N) {
    std::vector<double> y;
    if (!progression(X, Md, N, y)) {
        ADD_FAILURE() << "refused X " << std::hexfloat << X[0] << " " << X[1] << " " << X[2] << " " << X[3]
                      << " Md " << Md;
        return 1;
    }
    long mismatches = 0;
    for (std::int32_t j = 1; j <= N; ++j) {
        for (int p = 0; p < 4; ++p) {
            const double x = argument(X[p], Md, j);
            const double want = crmath::cos(x);
            const double got = y[4 * (j - 1) + p];
            if (!same(got, want) && mismatches++ < 5)
                ADD_FAILURE() << std::hexfloat << "cos(" << x << ") = " << got << ", scalar " << want << " (X "
                              << X[p] << ", Md " << Md << ", j " << std::dec << j << ")";
        }
    }
    return mismatches;
}

TEST(CosProgression, EveryCosineOfTheLargestDesign) {
    if (!has_avx2()) GTEST_SKIP() << "no AVX2 and FMA";
    constexpr float FS = 2400.0f;
    constexpr std::int32_t M = 16;
    constexpr std::int32_t N = 512;
    const design::ResponseGrid grid = design::response_grid(FS, M, N);
    const double T = static_cast<double>(1.0f / FS);
    long mismatches = 0;
    float F = 0.0f;
    for (std::int64_t n = 0; n + 4 <= grid.NF; n += 4) {
        double X[4];
        for (double& x : X) {
            x = design::angle_step(T, F);
            F = F + grid.DF;
        }
        mismatches += mismatches_in(X, design::real_M(M), N);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(CosProgression, RandomArgumentsForEveryKindOfMd) {
    if (!has_avx2()) GTEST_SKIP() << "no AVX2 and FMA";
    const double Mds[] = {1.0, 2.0, 16.0, 512.0, -4.0, 3.0, 5.0, 7.0, 10.0, 100.0, 511.0, -3.0};
    const std::int32_t Ns[] = {512, 1, 31, 32, 33, 100};
    std::mt19937_64 rng(20261218);
    std::uniform_real_distribution<double> whole(-4.0, 4.0);
    std::uniform_real_distribution<double> exponent(-30.0, 2.0);
    long mismatches = 0;
    for (const double Md : Mds) {
        for (int group = 0; group < 200; ++group) {
            double X[4];
            for (int p = 0; p < 4; ++p) {
                // theta = X / Md over [-4, 4], a quarter of them small.
                double theta = (group + p) % 4 == 3 ? std::exp2(exponent(rng)) : whole(rng);
                if (group == 0 && p == 0) theta = 0.0;
                X[p] = theta * Md;
                if (!(std::fabs(X[p] / Md) <= 4.0)) X[p] = 4.0 * Md;
            }
            mismatches += mismatches_in(X, Md, Ns[group % std::size(Ns)]);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// 29 pi/2 lies within 2^-60.49 of this double, the closest of all below
// 2^13; arguments within a few units of it have cosines below 2^-40, which
// no absolute bound of 2^-81 can round: the scalar function decides them.
TEST(CosProgression, CosinesNextToZeroTakeTheScalarFunction) {
    if (!has_avx2()) GTEST_SKIP() << "no AVX2 and FMA";
    const double x0 = 0x1.6c6cbc45dc8dep+5;
    for (const double Md : {16.0, 3.0, -5.0}) {
        const double X0 = (x0 * Md) / 512.0;
        const double X[4] = {X0, std::nextafter(X0, 0.0), 0.25, std::nextafter(X0, 100.0 * Md)};
        ASSERT_LT(std::fabs(crmath::cos(argument(X0, Md, 512))), 0x1p-40) << Md;
        EXPECT_EQ(mismatches_in(X, Md, 512), 0) << Md;
    }
}

TEST(CosProgression, RefusesLanesOutsideItsRange) {
    if (!has_avx2()) GTEST_SKIP() << "no AVX2 and FMA";
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double X;
        double Md;
    };
    const Case refused[] = {
        {4.5 * 16.0, 16.0}, {-4.01 * 3.0, 3.0}, {0x1p-31 * 16.0, 16.0}, {inf, 16.0},
        {nan, 16.0},        {1.0, 0.5},         {1.0, 0x1p21},          {1.0, 0.0},
    };
    for (const Case& c : refused) {
        const double X[4] = {0.5, c.X, 1.0, 2.0};
        std::vector<double> y;
        EXPECT_FALSE(progression(X, c.Md, 512, y)) << std::hexfloat << c.X << " Md " << c.Md;
    }
    const double X[4] = {4.0 * 16.0, -4.0 * 16.0, 0x1p-30 * 16.0, 0.0};
    std::vector<double> y;
    EXPECT_TRUE(progression(X, 16.0, 512, y));
}

}  // namespace
