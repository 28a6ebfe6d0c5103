/*
 * Checks how real taps become integers: each tap g is scaled to g * 2^F, rounded in one of four
 * modes and held to a signed range of B bits. One table of ties feeds both the scalar rounding and
 * the whole-vector path, so the two must agree. The remaining tests cover the choice of F when
 * none is given, the two ways of handling a value out of range, and the reading back of names.
 */
#include "design/export/quantise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace design::exports;

// The order must match the columns of RoundingCase::expected, since the loops index both with the
// same mode number.
constexpr Rounding all_modes[] = {Rounding::nearest_even, Rounding::nearest_away, Rounding::floor,
                                  Rounding::toward_zero};

// Exact ties k + 1/2 and their neighbours, with the result of each mode in
// the order nearest-even, nearest-away, floor, toward-zero.
struct RoundingCase {
    double x;
    double expected[4];
};
// The pair at 4503599627370495.5 is 2^52 - 1/2, the largest tie a double can hold: from 2^52
// upwards doubles have no fraction bits.
constexpr RoundingCase rounding_cases[] = {
    {0.5, {0, 1, 0, 0}},
    {1.5, {2, 2, 1, 1}},
    {2.5, {2, 3, 2, 2}},
    {-0.5, {0, -1, -1, 0}},
    {-1.5, {-2, -2, -2, -1}},
    {-2.5, {-2, -3, -3, -2}},
    {2.4999999999999996, {2, 2, 2, 2}},
    {-2.5000000000000004, {-3, -3, -3, -2}},
    {4503599627370495.5, {4503599627370496, 4503599627370496, 4503599627370495, 4503599627370495}},
    {-4503599627370495.5, {-4503599627370496, -4503599627370496, -4503599627370496, -4503599627370495}},
    {-7.0, {-7, -7, -7, -7}},
};

TEST(Quantise, RoundingOfTiesAndNeighboursInEveryMode) {
    for (const RoundingCase& c : rounding_cases) {
        for (int mode = 0; mode < 4; ++mode) {
            // The comparison is by value, so a result of -0.0 for -0.5 also matches the expected
            // 0.
            EXPECT_EQ(round_to_integer(c.x, all_modes[mode]), c.expected[mode])
                << c.x << " " << rounding_name(all_modes[mode]);
        }
    }
}

TEST(Quantise, CraftedTapTiesAtEveryScale) {
    // g = (k + 1/2) * 2^-F is a tie exactly at that F; quantise must give the
    // rounding of k + 1/2 whatever F is, up to the largest.
    for (int frac : {0, 1, 24, 52, 62}) {
        std::vector<double> taps;
        std::vector<const RoundingCase*> cases;
        for (const RoundingCase& c : rounding_cases) {
            // The ties near 2^52 don't fit in the 32 bits used below and would turn the outcome
            // into an overflow.
            if (std::fabs(c.x) > 8) continue;
            // ldexp only moves the exponent, so the scaled tap is exact and still a tie at this F.
            taps.push_back(std::ldexp(c.x, -frac));
            // Kept in step with taps, so that index i finds the expected row even though some rows
            // are skipped.
            cases.push_back(&c);
        }
        for (int mode = 0; mode < 4; ++mode) {
            const QuantiseOutcome out = quantise(taps, {32, frac, all_modes[mode], Overflow::error});
            ASSERT_TRUE(out.quantised);
            EXPECT_EQ(out.quantised->frac, frac);
            for (std::size_t i = 0; i < taps.size(); ++i) {
                EXPECT_EQ(out.quantised->q[i], cases[i]->expected[mode])
                    << "F " << frac << " " << rounding_name(all_modes[mode]) << " tap " << i;
            }
        }
    }
}

TEST(Quantise, LargestFracDependsOnTheBitsAndTheRounding) {
    const struct {
        std::vector<double> taps;
        int bits;
        Rounding rounding;
        int expected_frac;
    } cases[] = {
        {{1.0, -0.5}, 8, Rounding::nearest_even, 6},  // 2^7 = 128 > 127
        {{-1.0, 0.5}, 8, Rounding::nearest_even, 7},  // -128 fits
        {{0.99}, 8, Rounding::nearest_even, 7},       // 126.72 -> 127
        {{0.999}, 8, Rounding::nearest_even, 6},      // 127.87 -> 128
        {{0.999}, 8, Rounding::floor, 7},             // 127.87 -> 127
        {{1.5}, 2, Rounding::toward_zero, 0},         // 1.5 -> 1
        {{1e-30, -3e-30}, 32, Rounding::nearest_even, 62},
    };
    for (const auto& c : cases) {
        // With nullopt quantise picks F itself. For 1.0 in 8 bits, F = 7 gives 128, above 127, so
        // F = 6 and 64 is the answer. The tiny taps round to 0 at every F, which leaves the upper
        // limit of 62.
        const QuantiseOutcome out = quantise(c.taps, {c.bits, std::nullopt, c.rounding, Overflow::error});
        ASSERT_TRUE(out.quantised) << c.taps[0];
        EXPECT_EQ(out.quantised->frac, c.expected_frac) << c.taps[0] << " B " << c.bits;
    }
}

TEST(Quantise, OverflowIsAnErrorNamingTheTapOrIsClampedAndCounted) {
    const std::vector<double> taps = {0.25, -1.0, 1.0, 0.9, -0.75};
    const QuantiseOutcome failed = quantise(taps, {8, 7, Rounding::nearest_even, Overflow::error});
    ASSERT_FALSE(failed.quantised);
    // Positions count from 0. At F = 7 the other taps give 32, -128, 115 and -96, so this is the
    // only one out of range.
    EXPECT_EQ(failed.overflow.position, 2u);  // 1.0 * 128 = 128; -128 fits
    EXPECT_EQ(failed.overflow.g, 1.0);
    EXPECT_EQ(failed.overflow.rounded, 128.0);
    EXPECT_EQ(failed.overflow.frac, 7);

    const QuantiseOutcome clamped = quantise(taps, {8, 8, Rounding::nearest_even, Overflow::saturate});
    ASSERT_TRUE(clamped.quantised);
    // Before clamping, F = 8 gives 64, -256, 256, 230 and -192; all but the first leave the range
    // -128..127.
    EXPECT_EQ(clamped.quantised->q, (std::vector<std::int64_t>{64, -128, 127, 127, -128}));
    EXPECT_EQ(clamped.quantised->clamped, 4);

    // Too large even at F = 0: F falls back to 0 and the tap overflows.
    const double large[] = {1.75};
    // Two signed bits hold -2..1, and 1.75 rounds to 2.
    const QuantiseOutcome none = quantise(large, {2, std::nullopt, Rounding::nearest_even, Overflow::error});
    ASSERT_FALSE(none.quantised);
    EXPECT_EQ(none.overflow.frac, 0);
    EXPECT_EQ(none.overflow.rounded, 2.0);
}

TEST(Quantise, NamesReadBack) {
    for (Rounding r : all_modes) EXPECT_EQ(rounding_from_name(rounding_name(r)), r);
    // A text that is no mode's exact name gives no value, not a nearest guess.
    EXPECT_FALSE(rounding_from_name("nearest"));
    EXPECT_EQ(overflow_from_name("saturate"), Overflow::saturate);
    EXPECT_FALSE(overflow_from_name("wrap"));
}

}  // namespace
