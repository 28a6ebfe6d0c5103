// The choices' own arithmetic against MPFR: the exact sums, correctly
// rounded, and Kaiser's I0.
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "design/choice_math.h"

namespace {

// The exact sum (or sum of squares) in MPFR with bits enough for any
// doubles' (2^-1074 to 2^1024, and a carry per 2^20 terms), rounded once.
double mpfr_sum(const std::vector<double>& x, bool squares) {
    mpfr_t sum, term;
    mpfr_init2(sum, 2 * 2100 + 64);
    mpfr_init2(term, 2 * 2100 + 64);
    mpfr_set_zero(sum, 1);
    for (double v : x) {
        mpfr_set_d(term, v, MPFR_RNDN);
        if (squares) mpfr_mul(term, term, term, MPFR_RNDN);  // exact at this precision
        mpfr_add(sum, sum, term, MPFR_RNDN);                 // exact too
    }
    const double out = mpfr_get_d(sum, MPFR_RNDN);
    mpfr_clear(sum);
    mpfr_clear(term);
    return out;
}

TEST(ExactSum, IsTheExactSumRoundedOnceTiesToEven) {
    const double e = std::ldexp(1.0, -53);
    const struct {
        std::vector<double> x;
        double sum;
    } cases[] = {
        {{}, 0.0},
        {{1e100, 1.0, -1e100}, 1.0},
        {{1.0, e}, 1.0},                                              // a tie: to even
        {{1.0 + 2 * e, e}, 1.0 + 4 * e},                              // a tie: to even, up
        {{1.0, e, std::ldexp(1.0, -106)}, 1.0 + 2 * e},               // just above the tie
        {{1.0, e, -std::ldexp(1.0, -106)}, 1.0},                      // just below it
        {{std::ldexp(1.0, 1000), std::ldexp(1.0, -1000), -std::ldexp(1.0, 1000)}, std::ldexp(1.0, -1000)},
        {{0.1, 0.2, -0.3}, mpfr_sum({0.1, 0.2, -0.3}, false)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(design::exact_sum(c.x.data(), static_cast<std::int64_t>(c.x.size())), c.sum);
    }
}

TEST(ExactSum, MatchesMpfrForSumsAndSquaresOfTapLikeValues) {
    std::mt19937_64 random(20270103);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-60, 10);
    for (int round = 0; round < 300; ++round) {
        std::vector<double> x(1 + round * 7);
        for (double& v : x) v = std::ldexp(value(random), scale(random));
        // Cancellation too: every value and, sometimes, its negative.
        if (round % 3 == 0)
            for (std::size_t k = 0; k + 1 < x.size(); k += 2) x[k + 1] = -x[k] * (1.0 + std::ldexp(1.0, -40));
        const auto n = static_cast<std::int64_t>(x.size());
        ASSERT_EQ(design::exact_sum(x.data(), n), mpfr_sum(x, false)) << round;
        ASSERT_EQ(design::exact_sum_of_squares(x.data(), n), mpfr_sum(x, true)) << round;
    }
}

// I0(x) = sum ((x/2)^2)^m / (m!)^2, in MPFR at 200 bits.
double mpfr_i0(double x) {
    mpfr_t q, term, sum;
    mpfr_inits2(200, q, term, sum, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(q, x, MPFR_RNDN);
    mpfr_div_ui(q, q, 2, MPFR_RNDN);
    mpfr_sqr(q, q, MPFR_RNDN);
    mpfr_set_ui(term, 1, MPFR_RNDN);
    mpfr_set_ui(sum, 1, MPFR_RNDN);
    for (unsigned long m = 1; m < 400; ++m) {
        mpfr_mul(term, term, q, MPFR_RNDN);
        mpfr_div_ui(term, term, m * m, MPFR_RNDN);
        mpfr_add(sum, sum, term, MPFR_RNDN);
    }
    const double out = mpfr_get_d(sum, MPFR_RNDN);
    mpfr_clears(q, term, sum, static_cast<mpfr_ptr>(nullptr));
    return out;
}

TEST(KaiserI0, IsWithinTwoToTheMinus45OfMpfrOverTheWholeRange) {
    // The series' terms are rounded one after another: about one rounding
    // per term accumulates, some 60 terms at x = 50, within 2^-45 relative.
    for (double x = 0.0; x <= 50.0; x += 0.0625) {
        const double reference = mpfr_i0(x);
        EXPECT_LE(std::fabs(design::kaiser_i0(x) - reference), 0x1p-45 * reference) << x;
    }
    EXPECT_EQ(design::kaiser_i0(0.0), 1.0);
}

TEST(SinPi, IsExactlyZeroAtWholeNumbersAndOddInT) {
    for (int k = -9000; k <= 9000; ++k) EXPECT_EQ(design::sin_pi(static_cast<double>(k)), 0.0) << k;
    for (double t : {0.25, 0.5, 1.5, 2.75, 1000.125}) {
        EXPECT_EQ(design::sin_pi(-t), -design::sin_pi(t)) << t;
    }
    EXPECT_EQ(design::sin_pi(0.5), 1.0);
    EXPECT_EQ(design::sin_pi(1.5), -1.0);
}

}  // namespace
