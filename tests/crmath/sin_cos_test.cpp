// crmath::sin and crmath::cos against MPFR: special values, tiny and
// subnormal arguments, every binade, arguments next to multiples of pi/2,
// the design's own arguments, the accurate path, and the floating-point mode.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <cstdint>
#include <limits>
#include <vector>

#include "crmath/crmath.h"
#include "crmath/sin_cos/sin_cos_fast.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "sin_cos_reference.h"

using namespace sin_cos_test;
using crmath::detail::SinCosPath;

namespace {

// Checks every argument against MPFR for both functions (or one); reports
// the first few mismatches.
void expect_correctly_rounded(const std::vector<double>& args, bool check_sin, bool check_cos) {
    int reported = 0;
    long mismatches = 0;
    for (double x : args) {
        for (int f = 0; f < 2; ++f) {
            bool is_sin = f == 0;
            if ((is_sin && !check_sin) || (!is_sin && !check_cos)) continue;
            double got = is_sin ? crmath::sin(x) : crmath::cos(x);
            double want = mpfr_reference(x, is_sin);
            if (!same(got, want)) {
                ++mismatches;
                if (reported++ < 5)
                    ADD_FAILURE() << (is_sin ? "sin(" : "cos(") << std::hexfloat << x << ") = " << got
                                  << ", MPFR " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << args.size() << " arguments";
}

TEST(SinCos, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(crmath::sin(inf)));
    EXPECT_TRUE(std::isnan(crmath::sin(-inf)));
    EXPECT_TRUE(std::isnan(crmath::cos(inf)));
    EXPECT_TRUE(std::isnan(crmath::cos(-inf)));
    EXPECT_TRUE(std::isnan(crmath::sin(nan)));
    EXPECT_TRUE(std::isnan(crmath::cos(-nan)));
    EXPECT_EQ(bits(crmath::sin(-0.0)), bits(-0.0));
    EXPECT_EQ(bits(crmath::sin(0.0)), bits(0.0));
    EXPECT_EQ(crmath::cos(-0.0), 1.0);
    EXPECT_EQ(crmath::cos(0.0), 1.0);
}

// Tiny, subnormal and boundary arguments, both signs: the exact reasoning
// below 2^-27 and the edges of the fast range.
TEST(SinCos, TinySubnormalAndRangeEdges) {
    std::vector<double> args = {0x1p-1074, 0x1.8p-1073, 0x0.fffffffffffffp-1022, 0x1p-1022, 0x1.0000000000001p-1022,
                                0x1p-600, 0x1.fffffffffffffp-28, 0x1p-27, 0x1.0000000000001p-27, 0x1.fffffffffffffp-27,
                                0x1p-26, 0x1.6a09e667f3bcdp-27, 0x1.6a09e667f3bcdp-26, 0x1.fffffffffffffp12, 0x1p13,
                                0x1.0000000000001p13, 0x1.921fb54442d18p12, 0x1.fffffffffffffp15,  0x1p16,
                                0x1.0000000000001p16, 0x1.fffffffffffffp1023};
    Random rng{1};
    for (int e = 1; e < 1023 - 20; e += 1) args.push_back(rng.in_binade(e));  // far below 2^-20
    for (int i = 0; i < 200; ++i) args.push_back(from_bits(rng.next() & 0x000fffffffffffffull));  // subnormals
    std::vector<double> both;
    for (double x : args) {
        both.push_back(x);
        both.push_back(-x);
    }
    expect_correctly_rounded(both, true, true);
}

// Random arguments in every binade of both signs.
TEST(SinCos, EveryBinade) {
    Random rng{2};
    std::vector<double> args;
    for (int e = 0; e < 2047; ++e) {
        int per_binade = (e >= 1023 - 30 && e <= 1023 + 16) ? 400 : 16;
        for (int i = 0; i < per_binade; ++i) args.push_back(rng.in_binade(e));
    }
    expect_correctly_rounded(args, true, true);
}

// The doubles nearest to multiples of pi/2 and pi/256 and their neighbours,
// where the result is smallest relative to the reduction's error, and the
// doubles closest to a multiple of pi/2 in the whole range, in the fast
// range and in the wide one.
TEST(SinCos, NearMultiplesOfHalfPi) {
    std::vector<double> args = {6381956970095103.0 * 0x1p797, 0x1.6c6cbc45dc8dep+5, 0x1.67e57cdd4dc54p+15};
    mpfr_t p, v;
    mpfr_inits2(200, p, v, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(p, MPFR_RNDN);
    auto add_near = [&](double multiple_of_pi) {
        mpfr_mul_d(v, p, multiple_of_pi, MPFR_RNDN);
        double x = mpfr_get_d(v, MPFR_RNDN);
        double below = x, above = x;
        args.push_back(x);
        for (int i = 0; i < 2; ++i) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 2 * above);
            args.push_back(below);
            args.push_back(above);
        }
    };
    for (int m = 1; m <= 42000; ++m) add_near(0.5 * m);                 // below and across 2^13 and 2^16
    for (int k = 1; k <= 2000; ++k) add_near(k / 256.0);                 // table points
    for (int k = 667000; k <= 5341000; k += 211) add_near(k / 256.0);   // across the wide range
    add_near(1081409 / 256.0);  // the wide range's closest table point
    for (int b = 14; b <= 1020; b += 7) add_near(std::ldexp(0.5, b) + 1);  // large multiples
    mpfr_clears(p, v, static_cast<mpfr_ptr>(nullptr));
    std::vector<double> both;
    for (double x : args) {
        both.push_back(x);
        both.push_back(-x);
    }
    expect_correctly_rounded(both, true, true);
}

// Every cosine of the largest response run (FS 2400, M 16, L 32):
// 5126 points of 512 terms.
TEST(SinCos, LargestResponseRun) {
    std::vector<double> args = response_arguments(2400.0f, 16, 32);
    ASSERT_EQ(args.size(), 5126u * 512u);
    expect_correctly_rounded(args, false, true);
}

TEST(SinCos, PulseDesigns) {
    struct Design {
        float fs;
        int m, l;
        float alpha;
    };
    const Design designs[] = {{2400, 16, 32, 0.25f}, {2400, 4, 8, 0.25f}, {1, 6, 20, 0.3f}, {9600, 8, 64, 0.5f},
                              {1, 1, 1, 1.0f},       {300, 32, 16, 0.35f}};
    for (const Design& d : designs) {
        PulseArguments a = pulse_arguments(d.fs, d.m, d.l, d.alpha);
        expect_correctly_rounded(a.sin_args, true, false);
        expect_correctly_rounded(a.cos_args, false, true);
    }
}

// Arguments the fast path cannot decide exist, take the accurate path and
// come out right; the accurate path alone is right everywhere too.
TEST(SinCos, AccuratePath) {
    std::vector<double> undecided;
    Random rng{3};
    for (int i = 0; i < 400000 && undecided.size() < 100; ++i) {
        double x = rng.below(2048.0);
        bool is_sin = i % 2;
        if (crmath::detail::sin_cos_path(x, is_sin) == SinCosPath::accurate) undecided.push_back(x);
    }
    ASSERT_GE(undecided.size(), 10u);
    expect_correctly_rounded(undecided, true, true);

    std::vector<double> args;
    for (int e = 1023 - 27; e < 2047; ++e)
        for (int i = 0; i < 8; ++i) args.push_back(rng.in_binade(e));
    for (int i = 0; i < 2000; ++i) args.push_back(rng.below(2048.0));
    for (double x : args) {
        for (int f = 0; f < 2; ++f) {
            int level = -1;
            double got = crmath::detail::accurate_sin_cos(x, f == 0, &level);
            ASSERT_TRUE(same(got, mpfr_reference(x, f == 0))) << std::hexfloat << x << " " << f;
            ASSERT_NE(level, 0);
        }
    }
}

// The fast path's double-double result is within the proved 2^-67.99
// relative error, measured against MPFR at 256 bits, where the error is
// largest: next to multiples of pi/2 (the reduction and sigma dominate),
// next to other multiples of pi/256 (where the short reduction leaves a
// remainder whose low part is larger than half an ulp of its high part),
// across the fast range and the wide one (its own reduction), and on the
// design's arguments.
TEST(SinCos, FastPathErrorBound) {
    std::vector<double> args;
    mpfr_t p, v, y, s;
    mpfr_inits2(256, p, v, y, s, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(p, MPFR_RNDN);
    for (int m = 1; m * 1.5707963267948966 < 65536; ++m) {
        mpfr_mul_d(v, p, 0.5 * m, MPFR_RNDN);
        double x = mpfr_get_d(v, MPFR_RNDN);
        args.push_back(x);
        args.push_back(std::nextafter(x, 0.0));
        args.push_back(std::nextafter(x, 1e9));
    }
    for (int m = 1; m * (3.141592653589793 / 256) < 65536; m += m < 667000 ? 37 : 211) {
        mpfr_mul_d(v, p, m / 256.0, MPFR_RNDN);
        double x = mpfr_get_d(v, MPFR_RNDN);
        args.push_back(x);
        args.push_back(std::nextafter(x, 0.0));
        args.push_back(std::nextafter(x, 1e9));
    }
    for (double x : {0x1.6c6cbc45dc8dep+5, 0x1.67e57cdd4dc54p+15}) {
        args.push_back(x);
        args.push_back(std::nextafter(x, 0.0));
    }
    Random rng{5};
    for (int e = 1023 - 27; e < 1023 + 16; ++e)
        for (int i = 0; i < 1000; ++i) args.push_back(rng.in_binade(e));
    std::vector<double> run = response_arguments(2400.0f, 16, 32);
    for (std::size_t i = 0; i < run.size(); i += 13)
        if (run[i] >= 0x1p-27) args.push_back(run[i]);

    double worst = 0.0;
    for (double x0 : args) {
        for (int f = 0; f < 2; ++f) {
            double x = (f == 0) ? x0 : -x0;
            bool is_sin = f == 0;
            const unsigned offset = is_sin ? crmath::detail::sin_offset : crmath::detail::cos_offset;
            const bool wide = std::fabs(x) >= 0x1p13;
            crmath::detail::DoubleDouble r = wide ? crmath::detail::wide_sin_cos_eval<false>(x, offset)
                                                  : crmath::detail::fast_sin_cos_eval<false>(x, offset);
            // the fused TwoProduct (here std::fma, exact) gives the same pairs
            crmath::detail::DoubleDouble fused = wide ? crmath::detail::wide_sin_cos_eval<true>(x, offset)
                                                      : crmath::detail::fast_sin_cos_eval<true>(x, offset);
            ASSERT_EQ(bits(fused.hi), bits(r.hi));
            ASSERT_EQ(bits(fused.lo), bits(r.lo));
            mpfr_set_d(v, x, MPFR_RNDN);
            if (is_sin)
                mpfr_sin(y, v, MPFR_RNDN);
            else
                mpfr_cos(y, v, MPFR_RNDN);
            mpfr_set_d(s, r.hi, MPFR_RNDN);
            mpfr_add_d(s, s, r.lo, MPFR_RNDN);
            mpfr_sub(s, s, y, MPFR_RNDN);
            mpfr_div(s, s, y, MPFR_RNDN);
            double rel = std::fabs(mpfr_get_d(s, MPFR_RNDN));
            if (rel > worst) worst = rel;
            ASSERT_LT(rel, std::exp2(-67.99)) << (is_sin ? "sin " : "cos ") << std::hexfloat << x;
        }
    }
    mpfr_clears(p, v, y, s, static_cast<mpfr_ptr>(nullptr));
    RecordProperty("worst_relative_error_log2", std::to_string(std::log2(worst)));
    std::printf("fast path: worst relative error 2^%.2f over %zu arguments\n", std::log2(worst), 2 * args.size());
}

// The program runs with flush-to-zero and denormals-are-zero (MXCSR bits 15
// and 6); the results must not change with them.
TEST(SinCos, FlushToZeroModeChangesNothing) {
    std::vector<double> args = {0x1p-1074, -0x1p-1074, 0x1.23456789abcdep-1030, 0x1p-1022, 0x1.8p-27, 1e-300,
                                1.0, 3.0, 1e22, 0x1.fffffffffffffp1023, 6381956970095103.0 * 0x1p797};
    Random rng{4};
    for (int e = 0; e < 2047; e += 3) args.push_back(rng.in_binade(e));
    std::vector<double> plain_sin, plain_cos;
    for (double x : args) {
        plain_sin.push_back(crmath::sin(x));
        plain_cos.push_back(crmath::cos(x));
    }
    unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | (1u << 15) | (1u << 6));
    std::vector<double> ftz_sin, ftz_cos;
    for (double x : args) {
        ftz_sin.push_back(crmath::sin(x));
        ftz_cos.push_back(crmath::cos(x));
    }
    _mm_setcsr(saved);
    for (std::size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(bits(ftz_sin[i]), bits(plain_sin[i])) << std::hexfloat << args[i];
        EXPECT_EQ(bits(ftz_cos[i]), bits(plain_cos[i])) << std::hexfloat << args[i];
    }
}

}  // namespace
