// The double-double sine and cosine against MPFR at 300 bits: the argument
// hi + lo taken exactly, the error measured relative to the exact value
// (absolute below 2^-26), on random arguments over the whole range, on
// arguments next to multiples of pi/2 and pi/256, on the arguments the
// figures form, and on the edges of the range.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "crmath/crmath.h"

namespace {

struct Mp {
    mpfr_t v;
    Mp() { mpfr_init2(v, 300); }
    ~Mp() { mpfr_clear(v); }
    Mp(const Mp&) = delete;
    Mp& operator=(const Mp&) = delete;
};

// log2 of the error of (hi + lo) against the exact `exact`, relative to it,
// or absolute when |exact| < 2^-26.
double log2_error(crmath::DoubleDouble got, const Mp& exact) {
    Mp g, d;
    mpfr_set_d(g.v, got.hi, MPFR_RNDN);
    mpfr_add_d(g.v, g.v, got.lo, MPFR_RNDN);
    mpfr_sub(d.v, g.v, exact.v, MPFR_RNDN);
    mpfr_abs(d.v, d.v, MPFR_RNDN);
    if (mpfr_zero_p(d.v)) return -1000.0;
    Mp a;
    mpfr_abs(a.v, exact.v, MPFR_RNDN);
    if (mpfr_cmp_d(a.v, std::ldexp(1.0, -26)) >= 0) mpfr_div(d.v, d.v, a.v, MPFR_RNDN);
    long e;
    const double m = mpfr_get_d_2exp(&e, d.v, MPFR_RNDN);
    return std::log2(m) + static_cast<double>(e);
}

struct Worst {
    double log2 = -1000.0;
    double hi = 0.0, lo = 0.0;
};

// Checks sin and cos of hi + lo; keeps the worst error seen.
void check(double hi, double lo, Worst& worst) {
    crmath::DoubleDouble s, c;
    crmath::sin_cos_dd({hi, lo}, s, c);
    EXPECT_EQ(crmath::sin_dd({hi, lo}).hi, s.hi);
    EXPECT_EQ(crmath::cos_dd({hi, lo}).lo, c.lo);
    Mp x, rs, rc;
    mpfr_set_d(x.v, hi, MPFR_RNDN);
    mpfr_add_d(x.v, x.v, lo, MPFR_RNDN);
    mpfr_sin_cos(rs.v, rc.v, x.v, MPFR_RNDN);
    for (double e : {log2_error(s, rs), log2_error(c, rc)}) {
        if (e > worst.log2) worst = {e, hi, lo};
    }
}

// A lo within half an ulp of hi.
double random_lo(double hi, std::mt19937_64& rng) {
    if (hi == 0.0) return 0.0;
    const double half_ulp = std::ldexp(1.0, std::ilogb(hi) - 53);
    return std::uniform_real_distribution<double>(-half_ulp, half_ulp)(rng);
}

void expect_within(const Worst& w, double bound_log2, const char* what) {
    EXPECT_LE(w.log2, bound_log2) << what << ": worst 2^" << w.log2 << " at " << std::hexfloat << w.hi << " + "
                                  << w.lo;
}

TEST(SinCosDoubleDouble, RandomArgumentsOverTheRange) {
    std::mt19937_64 rng(20270103);
    Worst worst;
    for (int n = 0; n < 200000; ++n) {
        // uniform over the range, and uniform in the exponent down to 2^-60
        const double hi = n % 2 == 0 ? std::uniform_real_distribution<double>(-4096.0, 4096.0)(rng)
                                     : std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(rng),
                                                  static_cast<int>(rng() % 73) - 60);
        check(hi, random_lo(hi, rng), worst);
    }
    expect_within(worst, -100.0, "random");
}

// Beyond 4096, up to 32768: the figures' arguments of the longest designs.
TEST(SinCosDoubleDouble, RandomArgumentsOfTheWideRange) {
    std::mt19937_64 rng(8192);
    Worst worst;
    for (int n = 0; n < 100000; ++n) {
        const double magnitude = std::uniform_real_distribution<double>(4096.0, 32768.0)(rng);
        const double hi = n % 2 == 0 ? magnitude : -magnitude;
        check(hi, random_lo(hi, rng), worst);
    }
    for (double hi : {32768.0, -32768.0, std::nextafter(32768.0, 0.0), std::nextafter(4096.0, 5000.0)})
        check(hi, 0.0, worst);
    expect_within(worst, -98.0, "wide range");
}

TEST(SinCosDoubleDouble, NextToMultiplesOfPiOver256) {
    std::mt19937_64 rng(7);
    Worst worst, wide;
    Mp m;
    // every 37th multiple within 4096, every 997th beyond, up to 32768
    for (long k = -2670000; k <= 2670000; k += (k >= -333000 && k <= 333000) ? 37 : 997) {
        mpfr_const_pi(m.v, MPFR_RNDN);
        mpfr_mul_si(m.v, m.v, k, MPFR_RNDN);
        mpfr_div_ui(m.v, m.v, 256, MPFR_RNDN);
        const double hi = mpfr_get_d(m.v, MPFR_RNDN);
        if (std::fabs(hi) > 32768.0) continue;
        Worst& into = std::fabs(hi) > 4096.0 ? wide : worst;
        mpfr_sub_d(m.v, m.v, hi, MPFR_RNDN);
        const double lo = mpfr_get_d(m.v, MPFR_RNDN);  // hi + lo: kpi/256 to 106 bits
        check(hi, lo, into);
        check(hi, 0.0, into);
        check(hi, random_lo(hi, rng), into);
        check(std::nextafter(hi, 0.0), lo, into);
    }
    expect_within(worst, -100.0, "multiples of pi/256");
    expect_within(wide, -98.0, "multiples of pi/256 beyond 4096");
}

// The arguments of the figures: j (2 pi f T / M) for the dialogue's largest
// designs, and for the longest (j up to 8192) beyond 4096.
TEST(SinCosDoubleDouble, ArgumentsOfTheFigures) {
    std::mt19937_64 rng(11);
    Worst worst;
    for (int n = 0; n < 400; ++n) {
        const double x = std::uniform_real_distribution<double>(0.0, 3.1416)(rng);
        const double xl = random_lo(x, rng);
        for (int j = 1; j <= 512; j += 1 + static_cast<int>(rng() % 7)) {
            const double hi = j * x;
            const double lo = std::fma(static_cast<double>(j), x, -hi) + j * xl;
            check(hi, lo, worst);
        }
    }
    expect_within(worst, -100.0, "figures' arguments");
    Worst wide;
    for (int n = 0; n < 100; ++n) {
        const double x = std::uniform_real_distribution<double>(0.0, 3.1416)(rng);
        const double xl = random_lo(x, rng);
        for (int j = 513; j <= 8192; j += 1 + static_cast<int>(rng() % 61)) {
            const double hi = j * x;
            const double lo = std::fma(static_cast<double>(j), x, -hi) + j * xl;
            check(hi, lo, std::fabs(hi) > 4096.0 ? wide : worst);
        }
    }
    expect_within(worst, -100.0, "figures' arguments of the longest designs");
    expect_within(wide, -98.0, "figures' arguments beyond 4096");
}

TEST(SinCosDoubleDouble, EdgesAndSpecialValues) {
    Worst worst;
    for (double hi : {0.0, -0.0, 1e-300, -1e-300, 4096.0, -4096.0, std::nextafter(4096.0, 0.0), 1.5707963267948966,
                      3.141592653589793})
        check(hi, 0.0, worst);
    expect_within(worst, -100.0, "edges");
    crmath::DoubleDouble s, c;
    crmath::sin_cos_dd({-0.0, 0.0}, s, c);
    EXPECT_TRUE(std::signbit(s.hi));
    EXPECT_EQ(c.hi, 1.0);
    for (double bad : {std::nextafter(32768.0, 40000.0), -32769.0, -1e300, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        crmath::sin_cos_dd({bad, 0.0}, s, c);
        EXPECT_TRUE(std::isnan(s.hi) && std::isnan(s.lo) && std::isnan(c.hi) && std::isnan(c.lo)) << bad;
    }
}

}  // namespace
