// The taps of the transmit pulse: checked against a long-double evaluation
// of the textbook square-root raised-cosine pulse and Hamming window, and
// against exact values where no sine or cosine other than cos(0) enters.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "design/design.h"
#include "design/pulse_math.h"
#include "design_fp_mode.h"

namespace {

design::TapTable taps;
double& g(std::int32_t k) { return taps(k); }

using PulseTaps = DesignFloatingPointMode;

double symbol_period(float FS) { return static_cast<double>(1.0f / FS); }

// p(t) for symbol period 1, in long double, with its limit at |4 ALPHA t| = 1.
long double reference_pulse(long double t, long double alpha) {
    const long double pi = std::numbers::pi_v<long double>;
    if (t == 0.0L) return 1.0L - alpha + 4.0L * alpha / pi;
    const long double u = 4.0L * alpha * t;
    if (std::fabs(u) == 1.0L) {
        return alpha / std::sqrt(2.0L) *
               ((1.0L + 2.0L / pi) * std::sin(pi / (4.0L * alpha)) +
                (1.0L - 2.0L / pi) * std::cos(pi / (4.0L * alpha)));
    }
    return (std::sin(pi * t * (1.0L - alpha)) + u * std::cos(pi * t * (1.0L + alpha))) /
           (pi * t * (1.0L - u * u));
}

long double reference_window(int k, int ntaps) {
    return 0.54L + 0.46L * std::cos(2.0L * std::numbers::pi_v<long double> * k / ntaps);
}

struct Design {
    float FS;
    float ALPHA;
    std::int32_t M;
    std::int32_t L;
};

TEST_F(PulseTaps, AgreeWithTheTextbookPulseToSinglePrecisionAndEachIsTheFormulasValue) {
    const Design designs[] = {
        {2400.0f, 0.25f, 4, 8}, {2400.0f, 0.35f, 8, 16}, {1.0f, 0.0f, 3, 5},
        {9600.0f, 0.5f, 2, 4},  {2400.0f, 0.3f, 6, 8},   {2400.0f, 0.22f, 16, 32},
    };
    for (const Design& d : designs) {
        SCOPED_TRACE(testing::Message() << "ALPHA " << d.ALPHA << " M " << d.M << " L " << d.L);
        const std::int32_t N = d.M * d.L;
        design::compute_taps(symbol_period(d.FS), d.M, N, d.ALPHA, taps);
        const design::PulseConstants constants = design::pulse_constants(symbol_period(d.FS), d.ALPHA);
        const long double peak = reference_pulse(0.0L, d.ALPHA) * reference_window(0, 2 * N + 1);
        // The single-precision parameters and constants bound the agreement
        // to the rounding of a float at the pulse's peak.
        const long double tolerance = 2.0L * std::ldexp(1.0L, -24) * peak;
        for (std::int32_t k = -N; k <= N; ++k) {
            const long double expected =
                reference_pulse(static_cast<long double>(k) / d.M, d.ALPHA) * reference_window(k, 2 * N + 1);
            ASSERT_TRUE(std::isfinite(g(k))) << "k " << k;
            EXPECT_LE(std::fabs(g(k) - expected), tolerance) << "k " << k << ": " << g(k) << " vs "
                                                            << static_cast<double>(expected);
            // Each tap is the formula's own value at k, the taps before the
            // centre too.
            const double direct = (design::unscaled_pulse(design::tap_time(k, design::real_M(d.M)), constants) *
                                   constants.s) *
                                  design::window_at(k, 2 * static_cast<std::int64_t>(N) + 1);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(g(k)), std::bit_cast<std::uint64_t>(direct)) << "k " << k;
        }
    }
}

TEST_F(PulseTaps, CentreTapHasTheExactValueOfTheSinglePrecisionPath) {
    struct Case {
        float FS;
        float ALPHA;
        double G0;
        double g0;
    };
    const Case cases[] = {
        {1.0f, 0.25f, 1.0683099031448364, 1.0683099349829526},
        {2400.0f, 0.25f, 52.336280822753906, 1.0683099035286465},
        {1.0f, 0.0f, 1.0, 1.0000000298023224},  // the window at 0 is 0.46f + 0.54f, not 1
    };
    EXPECT_EQ(symbol_period(2400.0f), 0.00041666667675599456);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FS " << c.FS << " ALPHA " << c.ALPHA);
        EXPECT_EQ(design::pulse_constants(symbol_period(c.FS), c.ALPHA).G0, c.G0);
        design::compute_taps(symbol_period(c.FS), 4, 32, c.ALPHA, taps);
        EXPECT_EQ(g(0), c.g0);
        design::compute_taps(symbol_period(c.FS), 4, 0, c.ALPHA, taps);
        EXPECT_EQ(g(0), c.g0);
    }
}

TEST_F(PulseTaps, TapTimeIsTheDoubleQuotient) {
    EXPECT_EQ(design::tap_time(1, design::real_M(3)), 0.3333333333333333);
    EXPECT_EQ(design::tap_time(-512, design::real_M(16)), -32.0);
}

TEST_F(PulseTaps, OneMinusAlphaIsASinglePrecisionDifference) {
    // 1 - 0.1f is 0.8999999985..., which rounds to the float 0.9f.
    const design::PulseConstants c = design::pulse_constants(1.0, 0.1f);
    EXPECT_EQ(c.A1, static_cast<double>(0.9f));
    EXPECT_NE(c.A1, 1.0 - static_cast<double>(0.1f));
}

TEST_F(PulseTaps, SingularTapsUseTheUnroundedLimitAndAgree) {
    design::compute_taps(symbol_period(2400.0f), 4, 32, 0.25f, taps);
    EXPECT_EQ(g(4), g(-4));
    EXPECT_NEAR(g(4), -0.0621, 5e-5);

    // u = 4 ALPHA t is exactly 1 there, where the general formula is 0/0.
    const design::PulseConstants c = design::pulse_constants(symbol_period(2400.0f), 0.25f);
    const double v = design::unscaled_pulse(1.0, c);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(v, design::unscaled_pulse(-1.0, c));
    EXPECT_NE(v, static_cast<double>(static_cast<float>(v))) << "singular value was rounded to single";
    // Everywhere else the value is rounded to single.
    for (std::int32_t k = -32; k <= 32; ++k) {
        if (k == 4 || k == -4) continue;
        const double vk = design::unscaled_pulse(design::tap_time(k, 4.0), c);
        EXPECT_EQ(vk, static_cast<double>(static_cast<float>(vk))) << "k " << k;
    }
}

TEST_F(PulseTaps, NearSingularTapBeyondTheToleranceUsesTheGeneralFormula) {
    // 0.3f is not 0.3: at k = 5, M = 6 the product 4 ALPHA t misses 1 by
    // about 4e-8, more than the tolerance 1e-9.
    const design::PulseConstants c = design::pulse_constants(symbol_period(2400.0f), 0.3f);
    const double t = design::tap_time(5, design::real_M(6));
    EXPECT_GT(std::fabs(std::fabs(c.A4 * t) - 1.0), 1e-8);
    const double v = design::unscaled_pulse(t, c);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(v, static_cast<double>(static_cast<float>(v)));
    EXPECT_EQ(v, design::unscaled_pulse(-t, c));
}

TEST_F(PulseTaps, DegenerateParametersGiveZerosOrNaNs) {
    // A negative N only clears the array.
    for (double& tap : taps.value) tap = 7.0;
    design::compute_taps(symbol_period(2400.0f), 4, -4, 0.25f, taps);
    for (double tap : taps.value) ASSERT_EQ(tap, 0.0);

    // The rest of the array is cleared whatever N is.
    for (double& tap : taps.value) tap = 7.0;
    design::compute_taps(symbol_period(2400.0f), 4, 8, 0.25f, taps);
    for (std::int32_t k = 9; k <= design::max_tap_index; ++k) {
        ASSERT_EQ(g(k), 0.0) << k;
        ASSERT_EQ(g(-k), 0.0) << -k;
    }

    // M = 0: the one tap has t = 0/0.
    design::compute_taps(symbol_period(2400.0f), 0, 0, 0.25f, taps);
    EXPECT_TRUE(std::isnan(g(0)));
    EXPECT_EQ(g(1), 0.0);

    // FS = 0 (T infinite) and FS negative (sqrt of a negative T): all NaN.
    for (float FS : {0.0f, -2400.0f}) {
        design::compute_taps(symbol_period(FS), 4, 8, 0.25f, taps);
        for (std::int32_t k = -8; k <= 8; ++k) EXPECT_TRUE(std::isnan(g(k))) << "FS " << FS << " k " << k;
    }
}

}  // namespace
