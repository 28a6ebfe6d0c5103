// The frequency grid, the cosine sum with its fixed summation order, and the
// amplitude against a direct long-double evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "design/design.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "design_fp_mode.h"

namespace {

design::TapTable taps;
double& g(std::int32_t k) { return taps(k); }

using ResponseGridTest = DesignFloatingPointMode;
using CosineSum = DesignFloatingPointMode;

float last_frequency(const design::ResponseGrid& grid) {
    float F = 0.0f;
    for (std::int64_t n = 1; n < grid.NF; ++n) F = F + grid.DF;
    return F;
}

TEST_F(ResponseGridTest, StepCountAndLastFrequency) {
    struct Case {
        float FS;
        std::int32_t M;
        std::int32_t L;
        double DF;
        std::int64_t NF;
        double last;
    };
    const Case cases[] = {
        // q = 15.99999921..., 15.999999046 in single: one point short of 16.
        {1.0f, 1, 1, 0.03333333507180214, 15, 0.46666666865348816},
        {2400.0f, 4, 8, 14.769230842590332, 326, 4800.00244140625},
        {2400.0f, 16, 32, 3.7463414669036865, 5126, 19199.53125},
        {2400.0f, 4, 0, 960.0, 6, 4800.0},
        // M and L both negative: N positive, the grid runs downward.
        {2400.0f, -4, -8, -14.769230842590332, 326, -4800.00244140625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FS " << c.FS << " M " << c.M << " L " << c.L);
        const design::ResponseGrid grid = design::response_grid(c.FS, c.M, c.M * c.L);
        EXPECT_EQ(static_cast<double>(grid.DF), c.DF);
        EXPECT_EQ(grid.NF, c.NF);
        EXPECT_EQ(static_cast<double>(last_frequency(grid)), c.last);
    }
}

TEST_F(ResponseGridTest, DegenerateSetsHaveNoPoints) {
    EXPECT_EQ(design::response_grid(2400.0f, 0, 0).NF, 0);  // DF = 0, q NaN
    EXPECT_EQ(design::response_grid(0.0f, 4, 8).NF, 0);     // DF = 0, q NaN
    const design::ResponseGrid negative = design::response_grid(2400.0f, 4, -4);  // NTAPS = -7
    EXPECT_LT(negative.NF, 1);
    EXPECT_EQ(negative.NF, -34);
}

TEST_F(CosineSum, FollowsTheFixedSummationOrder) {
    // At X = 0 every cosine is 1 and the terms are the taps. With g(1) = 2^53
    // and the others 1, each 1 added to 2^53 alone is lost (ties to even),
    // while the ones collected in the odd partial sum survive.
    const double big = 9007199254740992.0;  // 2^53
    for (double& tap : taps.value) tap = 0.0;
    g(1) = big;
    for (std::int32_t j = 2; j <= 32; ++j) g(j) = 1.0;
    struct Case {
        std::int32_t N;
        double S;
    };
    const Case cases[] = {
        {0, 0.0},         {1, big},
        {8, big},         // one by one
        {9, big + 4.0},   // pairs: odd j 3, 5, 7, 9 summed apart
        {16, big + 4.0},  // pairs end at 9; 10..16 one by one are lost
        {17, big + 8.0},  // pairs to 17
        {-3, 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(design::cosine_sum(0.0, 4.0, c.N, taps.centre()), c.S) << "N " << c.N;
}

TEST_F(CosineSum, AmplitudeAddsTheSumTwice) {
    // (g(0) + S) + S rounds differently from g(0) + 2S here.
    for (double& tap : taps.value) tap = 0.0;
    g(0) = std::ldexp(1.0, -53);
    g(1) = 1.0 + std::ldexp(1.0, -52);
    EXPECT_EQ(design::amplitude(0.0, 1.0, 1, taps.centre()), 2.0 + std::ldexp(1.0, -50));
}

TEST_F(CosineSum, AmplitudeAgreesWithADirectLongDoubleEvaluation) {
    struct Case {
        float FS;
        float ALPHA;
        std::int32_t M;
        std::int32_t L;
    };
    const Case cases[] = {{2400.0f, 0.25f, 4, 8}, {2400.0f, 0.35f, 5, 1}, {2400.0f, 0.25f, 16, 32}, {1.0f, 0.5f, 3, 3}};
    const long double twopi = 6.2831854820251465L;  // the design's 2 pi
    for (const Case& c : cases) {
        const std::int32_t N = c.M * c.L;
        const double T = static_cast<double>(1.0f / c.FS);
        design::compute_taps(T, c.M, N, c.ALPHA, taps);
        const float half_rate = static_cast<float>(c.M) * c.FS / 2.0f;
        for (float F : {0.0f, 0.013f * half_rate, 0.25f * half_rate, 0.6f * half_rate, half_rate}) {
            SCOPED_TRACE(testing::Message() << "M " << c.M << " L " << c.L << " F " << F);
            long double expected = g(0);
            long double magnitude = std::fabs(g(0));
            for (std::int32_t j = 1; j <= N; ++j) {
                const long double angle = twopi * T * F * j / c.M;
                expected += 2.0L * g(j) * std::cos(angle);
                magnitude += 2.0L * std::fabs(g(j));
            }
            const double H = design::amplitude(design::angle_step(T, F), design::real_M(c.M), N, taps.centre());
            EXPECT_NEAR(H, static_cast<double>(expected), static_cast<double>(magnitude * 1e-12L));
        }
    }
}

TEST_F(CosineSum, LevelIsFlatWithOneTap) {
    design::compute_taps(static_cast<double>(1.0f / 2400.0f), 4, 0, 0.25f, taps);
    const double T = static_cast<double>(1.0f / 2400.0f);
    const double at_zero = design::level_at(0.0f, T, 4.0, 0, taps.centre());
    EXPECT_EQ(at_zero, std::log10(g(0)) * 20.0);
    for (float F : {960.0f, 1920.0f, 4800.0f}) EXPECT_EQ(design::level_at(F, T, 4.0, 0, taps.centre()), at_zero);
}

}  // namespace
