// crmath::log10 against MPFR's correctly rounded log10, and its two paths,
// its special values and its independence from the floating-point mode.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "crmath/crmath.h"
#include "crmath/log10/log10_paths.h"
#include "crmath/log10/log10_tables.h"
#include "log10_mpfr.h"
#include "tests/support/program_fp_mode.h"

namespace {

using log10_test::Log10Reference;
using log10_test::with_exponent;

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// Checks crmath::log10 on every argument against MPFR; reports the first few
// mismatches with their bits.
void expect_matches_mpfr(const std::vector<double>& xs) {
    Log10Reference reference;
    int mismatches = 0;
    for (const double x : xs) {
        const double got = crmath::log10(x);
        const double want = reference(x);
        if (bits_of(got) != bits_of(want)) {
            if (++mismatches <= 10) {
                ADD_FAILURE() << std::hexfloat << "log10(" << x << ") = " << got << ", MPFR " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << xs.size();
}

TEST(Log10, SpecialValuesFollowTheCLibrary) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(crmath::log10(0.0), -inf);
    EXPECT_EQ(crmath::log10(-0.0), -inf);
    EXPECT_EQ(crmath::log10(inf), inf);
    EXPECT_TRUE(std::isnan(crmath::log10(-inf)));
    EXPECT_TRUE(std::isnan(crmath::log10(-1.0)));
    EXPECT_TRUE(std::isnan(crmath::log10(-0x1p-1074)));
    EXPECT_TRUE(std::isnan(crmath::log10(nan)));
    EXPECT_TRUE(std::isnan(crmath::log10(-nan)));
    const double one = crmath::log10(1.0);
    EXPECT_EQ(bits_of(one), bits_of(0.0)) << "log10(1) is +0";
}

TEST(Log10, ExactPowersOfTenGiveTheirExponent) {
    double p = 1.0;
    for (int k = 0; k <= 22; ++k) {
        EXPECT_EQ(crmath::log10(p), static_cast<double>(k)) << "10^" << k;
        p *= 10.0;  // exact up to 10^22
    }
}

TEST(Log10, OtherPowersOfTenAndTheirNeighboursMatchMpfr) {
    // 10^k for k outside 0..22 is not a double: the nearest one has a log10
    // just off the integer k, still to be rounded correctly.
    std::vector<double> xs;
    for (int k = -323; k <= 308; ++k) {
        const double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        xs.insert(xs.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
    }
    expect_matches_mpfr(xs);
}

TEST(Log10, NearOneMatchesMpfr) {
    // Within a few thousand ulps of 1 on either side, then 1 +- 2^-j times a
    // random factor for every j: where the result is tiny and all its
    // accuracy rests on the reduced argument.
    std::vector<double> xs;
    double up = 1.0;
    double down = 1.0;
    for (int n = 0; n < 20000; ++n) {
        up = std::nextafter(up, 2.0);
        down = std::nextafter(down, 0.0);
        xs.push_back(up);
        xs.push_back(down);
    }
    std::mt19937_64 rng(10);
    std::uniform_real_distribution<double> factor(1.0, 2.0);
    for (int j = 1; j <= 53; ++j) {
        for (int n = 0; n < 2000; ++n) {
            const double d = std::ldexp(factor(rng), -j - 1);
            xs.push_back(1.0 + d);
            xs.push_back(1.0 - d);
        }
    }
    expect_matches_mpfr(xs);
}

TEST(Log10, SubnormalsMatchMpfr) {
    std::vector<double> xs;
    for (int k = 1; k <= 52; ++k) xs.push_back(std::ldexp(1.0, -1074 + k - 1));
    std::mt19937_64 rng(11);
    for (int n = 0; n < 100000; ++n) {
        const std::uint64_t bits = (rng() >> (12 + n % 52)) | 1u;  // every length of fraction
        xs.push_back(std::bit_cast<double>(bits));
    }
    xs.push_back(std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFFu}));
    expect_matches_mpfr(xs);
}

TEST(Log10, RandomArgumentsInEveryBinadeMatchMpfr) {
    std::mt19937_64 rng(12);
    std::vector<double> xs;
    for (std::uint64_t exponent = 1; exponent <= 2046; ++exponent) {
        for (int n = 0; n < 500; ++n) xs.push_back(with_exponent(exponent, rng));
    }
    expect_matches_mpfr(xs);
}

TEST(Log10, SameBitsUnderFlushToZeroAndDenormalsAreZero) {
    std::mt19937_64 rng(13);
    std::vector<double> xs;
    for (int n = 0; n < 200000; ++n) xs.push_back(std::bit_cast<double>(rng() >> 1));  // any positive
    for (int n = 0; n < 20000; ++n) xs.push_back(std::bit_cast<double>(rng() >> 12));  // subnormal
    xs.push_back(0.0);
    xs.push_back(1.0);
    std::vector<std::uint64_t> plain;
    for (const double x : xs) plain.push_back(bits_of(crmath::log10(x)));
    std::vector<std::uint64_t> flushed;
    {
        test_support::ProgramFloatingPointMode mode;
        for (const double x : xs) flushed.push_back(bits_of(crmath::log10(x)));
    }
    ASSERT_EQ(plain.size(), flushed.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        ASSERT_EQ(plain[k], flushed[k]) << std::hexfloat << xs[k];
    }
}

// The accurate path on its own: it must give the correctly rounded result
// wherever it decides, at both precisions, whether or not the fast path
// would have decided.
TEST(Log10AccuratePath, AgreesWithMpfrOnItsOwn) {
    using namespace crmath::detail;
    std::mt19937_64 rng(14);
    Log10Reference reference;
    int undecided = 0;
    int mismatches = 0;
    for (int n = 0; n < 60000; ++n) {
        double x = std::bit_cast<double>(rng() >> 1);
        if (n % 3 == 0) x = 1.0 + std::ldexp(static_cast<double>(rng() >> 11), -53 - n % 40);
        if (!(x > 0.0) || std::isinf(x) || x == 1.0) continue;
        const Log10Reduced a = log10_reduce(bits_of(x));
        const double want = reference(x);
        for (const int words : {3, 8}) {
            double got = 0.0;
            if (!log10_accurate(a, words, &got)) {
                ++undecided;
                continue;
            }
            if (bits_of(got) != bits_of(want) && ++mismatches <= 10) {
                ADD_FAILURE() << std::hexfloat << x << " words " << words << ": " << got << " MPFR " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(undecided, 0);
}

// Arguments the fast path cannot decide: found by search, then checked
// through the public function (which takes the accurate path for them).
TEST(Log10AccuratePath, ArgumentsTheFastPathLeavesAreRoundedCorrectly) {
    using namespace crmath::detail;
    std::mt19937_64 rng(15);
    std::vector<double> hard;
    int tried = 0;
    for (; tried < 3000000 && hard.size() < 400; ++tried) {
        const double x = with_exponent(1 + rng() % 2046, rng);
        double fast = 0.0;
        if (!log10_fast(log10_reduce(bits_of(x)), &fast)) hard.push_back(x);
    }
    ASSERT_GE(hard.size(), 100u) << "the search should find fast-path failures";
    std::printf("fast path undecided: 400 arguments in %d\n", tried);
    expect_matches_mpfr(hard);
}

// The tables, rebuilt with MPFR at 700 bits: the fixed-point values are the
// nearest multiples of 2^-512, the double-doubles the rounded value and
// rounded remainder, r_i keeps z = mm r_i - 1 below 2^-8 over its interval.
TEST(Log10Tables, AgreeWithMpfr) {
    using namespace crmath::detail;
    mpfr_t v, t, two;
    mpfr_inits2(700, v, t, two, static_cast<mpfr_ptr>(nullptr));
    mpz_t want, got;
    mpz_init(want);
    mpz_init(got);
    auto fixed_of = [&](const Log10Fraction& words) {
        mpz_set_ui(got, 0);
        for (int k = 0; k < log10_fixed_words; ++k) {
            mpz_mul_2exp(got, got, 64);
            mpz_add_ui(got, got, static_cast<unsigned long>(words[k]));
        }
    };
    auto expect_fixed = [&](const Log10Fraction& words, const char* what, int index) {
        mpfr_abs(t, v, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 512, MPFR_RNDN);
        mpfr_rint(t, t, MPFR_RNDN);
        mpfr_get_z(want, t, MPFR_RNDN);
        fixed_of(words);
        EXPECT_EQ(mpz_cmp(want, got), 0) << what << " " << index;
    };
    auto expect_double_double = [&](double hi, double lo, const char* what, int index) {
        EXPECT_EQ(hi, mpfr_get_d(v, MPFR_RNDN)) << what << " " << index;
        mpfr_sub_d(t, v, hi, MPFR_RNDN);
        EXPECT_EQ(lo, mpfr_get_d(t, MPFR_RNDN)) << what << " " << index;
    };

    mpfr_set_ui(two, 2, MPFR_RNDN);
    mpfr_log10(v, two, MPFR_RNDN);
    expect_fixed(log10_of_2_fixed, "log10(2)", 0);
    mpfr_sub_d(t, v, log10_of_2_hi, MPFR_RNDN);
    EXPECT_EQ(log10_of_2_lo, mpfr_get_d(t, MPFR_RNDN));
    EXPECT_EQ(std::ldexp(log10_of_2_hi, 43), std::round(std::ldexp(log10_of_2_hi, 43))) << "42 bits";
    EXPECT_LT(std::abs(log10_of_2_hi - 0.30102999566398120), 0x1p-43);

    mpfr_set_ui(t, 10, MPFR_RNDN);
    mpfr_log(t, t, MPFR_RNDN);
    mpfr_ui_div(v, 1, t, MPFR_RNDN);
    expect_fixed(inv_ln10_fixed, "1/ln10", 0);
    expect_double_double(inv_ln10_hi, inv_ln10_lo, "1/ln10", 0);

    for (int i = 0; i < log10_reduction_entries; ++i) {
        const Log10ReductionEntry& e = log10_reduction[i];
        mpfr_set_ui(t, e.R, MPFR_RNDN);
        mpfr_div_2ui(t, t, 24, MPFR_RNDN);
        mpfr_log10(v, t, MPFR_RNDN);
        mpfr_neg(v, v, MPFR_RNDN);
        expect_fixed(minus_log10_r_fixed[i], "-log10 r", i);
        expect_double_double(e.minus_log10_r_hi, e.minus_log10_r_lo, "-log10 r", i);
        EXPECT_EQ(mpfr_sgn(v) > 0, i > 0 && i < log10_reduction_entries / 2) << i;
        // The interval of index i, as mm in [lo, hi), and |mm r - 1| < 2^-8
        // at both ends (z is monotonic in mm).
        double lo = 1.0 + i / 256.0, hi = 1.0 + (i + 1) / 256.0;
        if (i >= log10_reduction_entries / 2) {
            lo /= 2;
            hi /= 2;
        }
        const double r = std::ldexp(static_cast<double>(e.R), -24);
        EXPECT_LE(std::abs(lo * r - 1.0), 0x1p-8) << i;  // products exact in long double
        EXPECT_LE(std::abs(static_cast<long double>(hi) * r - 1.0L), 0x1p-8L) << i;
    }
    for (int k = 2; k <= log10_max_inverse; ++k) {
        mpfr_set_ui(v, 1, MPFR_RNDN);
        mpfr_div_ui(v, v, static_cast<unsigned long>(k), MPFR_RNDN);
        expect_fixed(inverse_fixed[k - 2], "1/k", k);
    }
    mpz_clear(want);
    mpz_clear(got);
    mpfr_clears(v, t, two, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace
