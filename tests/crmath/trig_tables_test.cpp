// The tables of sin and cos, rebuilt with MPFR's pi instead of the
// generator's Machin formula, and the distances the fast path's proof takes
// from the generator, measured again.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "crmath/sin_cos/trig_tables.h"
#include "crmath/sin_cos/two_over_pi_table.h"

namespace {

using namespace crmath::detail;

// Significant bits of a finite nonzero double: 53 less the trailing zeros of
// its significand.
int significant_bits(double x) {
    const std::uint64_t significand = (std::bit_cast<std::uint64_t>(x) & ((std::uint64_t{1} << 52) - 1)) |
                                      (std::uint64_t{1} << 52);
    return 53 - std::countr_zero(significand);
}

class Mpfr {
public:
    explicit Mpfr(mpfr_prec_t bits) { mpfr_init2(v, bits); }
    ~Mpfr() { mpfr_clear(v); }
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;
    mpfr_t v;
};

class Mpz {
public:
    Mpz() { mpz_init(v); }
    ~Mpz() { mpz_clear(v); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    mpz_t v;
};

// The integer of n 64-bit words, most significant first.
void set_from_words(mpz_t z, const std::uint64_t* words, int n) {
    mpz_set_ui(z, 0);
    for (int k = 0; k < n; ++k) {
        mpz_mul_2exp(z, z, 64);
        mpz_add_ui(z, z, static_cast<unsigned long>(words[k]));
    }
}

// round(value * 2^bits) with the given rounding (value is modified).
void scaled_integer(mpz_t z, mpfr_t value, unsigned long bits, mpfr_rnd_t rounding) {
    mpfr_mul_2ui(value, value, bits, MPFR_RNDN);
    mpfr_get_z(z, value, rounding);
}

constexpr mpfr_prec_t precision = 2000;  // pi to 2^-2000: far past every bit tabulated

// The bits of 2/pi, the Cody-Waite parts of pi/256 and 256/pi.
TEST(TrigTables, ReductionConstantsAgreeWithMpfr) {
    Mpfr pi(precision), v(precision), rest(precision), part(precision);
    Mpz want, got;
    mpfr_const_pi(pi.v, MPFR_RNDN);

    mpfr_ui_div(v.v, 2, pi.v, MPFR_RNDN);
    scaled_integer(want.v, v.v, 64 * two_over_pi_words, MPFR_RNDZ);
    set_from_words(got.v, two_over_pi_bits, two_over_pi_words);
    EXPECT_EQ(mpz_cmp(want.v, got.v), 0) << "2/pi";

    // pi/256 = c1 + c2 + c3 + c4 + delta: c1, c2 and c3 truncated at 2^-37,
    // 2^-69 and 2^-97 (31, 32 and 28 bits below pi/256's leading 2^-7), c4
    // the rest rounded to nearest.
    mpfr_div_2ui(rest.v, pi.v, 8, MPFR_RNDN);
    const double parts[] = {cw_c1, cw_c2, cw_c3};
    const int ends[] = {37, 69, 97};
    const int widths[] = {31, 32, 28};
    for (int p = 0; p < 3; ++p) {
        mpfr_mul_2ui(part.v, rest.v, ends[p], MPFR_RNDN);
        mpfr_rint_floor(part.v, part.v, MPFR_RNDN);
        mpfr_div_2ui(part.v, part.v, ends[p], MPFR_RNDN);
        EXPECT_EQ(parts[p], mpfr_get_d(part.v, MPFR_RNDN)) << "part " << p + 1;
        EXPECT_EQ(mpfr_cmp_d(part.v, parts[p]), 0) << "part " << p + 1 << " is not a double";
        EXPECT_LE(significant_bits(parts[p]), widths[p]) << "part " << p + 1;
        mpfr_sub_d(rest.v, rest.v, parts[p], MPFR_RNDN);
    }
    EXPECT_EQ(cw_c4, mpfr_get_d(rest.v, MPFR_RNDN));
    mpfr_sub_d(rest.v, rest.v, cw_c4, MPFR_RNDN);
    mpfr_abs(rest.v, rest.v, MPFR_RNDN);
    EXPECT_LT(mpfr_get_d(rest.v, MPFR_RNDU), std::exp2(-152.35)) << "delta, as the table's comment states";

    mpfr_ui_div(v.v, 256, pi.v, MPFR_RNDN);
    EXPECT_EQ(inv_pi_256, mpfr_get_d(v.v, MPFR_RNDN));

    // The wide range's five parts: w1 .. w4 truncated at 2^-36, 2^-66,
    // 2^-96 and 2^-126 (at most 30 bits each, so k w_i is exact for
    // |k| < 2^23), w5 the rest rounded to nearest.
    mpfr_div_2ui(rest.v, pi.v, 8, MPFR_RNDN);
    const double wide_parts[] = {cw_wide_c1, cw_wide_c2, cw_wide_c3, cw_wide_c4};
    for (int p = 0; p < 4; ++p) {
        const int end = 36 + 30 * p;
        mpfr_mul_2ui(part.v, rest.v, end, MPFR_RNDN);
        mpfr_rint_floor(part.v, part.v, MPFR_RNDN);
        mpfr_div_2ui(part.v, part.v, end, MPFR_RNDN);
        EXPECT_EQ(mpfr_cmp_d(part.v, wide_parts[p]), 0) << "wide part " << p + 1;
        EXPECT_LE(significant_bits(wide_parts[p]), 30) << "wide part " << p + 1;
        mpfr_sub_d(rest.v, rest.v, wide_parts[p], MPFR_RNDN);
    }
    EXPECT_EQ(cw_wide_c5, mpfr_get_d(rest.v, MPFR_RNDN));
    mpfr_sub_d(rest.v, rest.v, cw_wide_c5, MPFR_RNDN);
    mpfr_abs(rest.v, rest.v, MPFR_RNDN);
    EXPECT_LT(mpfr_get_d(rest.v, MPFR_RNDU), std::exp2(-184.31)) << "wide delta, as the table's comment states";
}

// cos and sin of k pi/256 as double-doubles (hi = RN(v), lo = RN(v - hi)),
// and sin(i pi/256) and pi/256 rounded to nearest at 2^-384 in fixed point.
TEST(TrigTables, CosSinTablesAgreeWithMpfr) {
    Mpfr pi(precision), angle(precision), s(precision), c(precision), t(precision);
    Mpz want, got;
    mpfr_const_pi(pi.v, MPFR_RNDN);

    auto expect_double_double = [&](mpfr_t value, double hi, double lo, const char* what, int k) {
        EXPECT_EQ(hi, mpfr_get_d(value, MPFR_RNDN)) << what << " " << k;
        mpfr_sub_d(t.v, value, hi, MPFR_RNDN);
        EXPECT_EQ(lo, mpfr_get_d(t.v, MPFR_RNDN)) << what << " " << k;
    };
    for (int k = 0; k < 512; ++k) {
        mpfr_mul_ui(angle.v, pi.v, static_cast<unsigned long>(k), MPFR_RNDN);
        mpfr_div_2ui(angle.v, angle.v, 8, MPFR_RNDN);
        mpfr_sin_cos(s.v, c.v, angle.v, MPFR_RNDN);
        const CosSinPair& e = cos_sin_table[k];
        expect_double_double(c.v, e.cos_hi, e.cos_lo, "cos", k);
        expect_double_double(s.v, e.sin_hi, e.sin_lo, "sin", k);
    }
    // At the multiples of pi/2 the pairs are exact, so that the evaluation
    // there is exact too.
    for (int k = 0; k < 512; k += 128) {
        const CosSinPair& e = cos_sin_table[k];
        EXPECT_EQ(std::abs(e.cos_hi) + std::abs(e.sin_hi), 1.0) << k;
        EXPECT_EQ(e.cos_hi * e.sin_hi, 0.0) << k;
        EXPECT_EQ(e.cos_lo, 0.0) << k;
        EXPECT_EQ(e.sin_lo, 0.0) << k;
    }

    constexpr int words = fixed_max_words + 1;
    for (int i = 0; i <= 128; ++i) {
        mpfr_mul_ui(angle.v, pi.v, static_cast<unsigned long>(i), MPFR_RNDN);
        mpfr_div_2ui(angle.v, angle.v, 8, MPFR_RNDN);
        mpfr_sin(s.v, angle.v, MPFR_RNDN);
        scaled_integer(want.v, s.v, 64 * fixed_max_words, MPFR_RNDN);
        set_from_words(got.v, sin_fixed_table[i], words);
        EXPECT_EQ(mpz_cmp(want.v, got.v), 0) << "sin fixed " << i;
    }
    mpfr_div_2ui(t.v, pi.v, 8, MPFR_RNDN);
    scaled_integer(want.v, t.v, 64 * fixed_max_words, MPFR_RNDN);
    set_from_words(got.v, pi_256_fixed, words);
    EXPECT_EQ(mpz_cmp(want.v, got.v), 0) << "pi/256 fixed";
}

// The smallest distance from a double to a multiple of pi/2 in [1, 2^13),
// and to a multiple k pi/256 (k >= 1) below 2^13, and the same over the
// wide range [2^13, 2^16): for each multiple only the two doubles around it
// can come closest.
TEST(TrigTables, DistancesToTheMultiplesAgreeWithMpfr) {
    Mpfr pi(200), point(200), d(200), nearest(200), best(200);
    mpfr_const_pi(pi.v, MPFR_RNDN);
    // log2 of the smallest |x - k pi / 2^shift| over the doubles x and the
    // multiples with start <= k pi / 2^shift < limit.
    auto smallest_distance_log2 = [&](int shift, double start = 0.0, double limit = 8192.0) {
        mpfr_set_inf(best.v, 1);
        const auto first = static_cast<unsigned long>(std::fmax(1.0, start * std::ldexp(1.0, shift) / M_PI - 2.0));
        for (unsigned long k = first;; ++k) {
            mpfr_mul_ui(point.v, pi.v, k, MPFR_RNDN);
            mpfr_div_2ui(point.v, point.v, static_cast<unsigned long>(shift), MPFR_RNDN);
            if (mpfr_cmp_d(point.v, limit) >= 0) break;
            if (mpfr_cmp_d(point.v, start) < 0) continue;
            for (const mpfr_rnd_t side : {MPFR_RNDD, MPFR_RNDU}) {
                mpfr_set_d(nearest.v, mpfr_get_d(point.v, side), MPFR_RNDN);
                mpfr_sub(d.v, point.v, nearest.v, MPFR_RNDN);
                mpfr_abs(d.v, d.v, MPFR_RNDN);
                if (mpfr_less_p(d.v, best.v)) mpfr_set(best.v, d.v, MPFR_RNDN);
            }
        }
        mpfr_log2(d.v, best.v, MPFR_RNDN);
        return mpfr_get_d(d.v, MPFR_RNDN);
    };

    // Both are lower bounds in the fast path's proof: rounded down, and the
    // first one sharp to 0.01.
    const double half_pi = smallest_distance_log2(1);
    EXPECT_GE(half_pi, min_r_near_half_pi_multiple_log2);
    EXPECT_LT(half_pi, min_r_near_half_pi_multiple_log2 + 0.01);
    EXPECT_GE(smallest_distance_log2(8), -67.49) << "as the table's comment states";

    const double wide_half_pi = smallest_distance_log2(1, 8192.0, 65536.0);
    EXPECT_GE(wide_half_pi, min_r_near_half_pi_multiple_wide_log2);
    EXPECT_LT(wide_half_pi, min_r_near_half_pi_multiple_wide_log2 + 0.01);
    EXPECT_GE(smallest_distance_log2(8, 8192.0, 65536.0), -61.14) << "as the table's comment states";
}

}  // namespace
