// The grammar and the checks of the values that rrc accepts, and the
// sweep's lists.
#include "design/design_values.h"

#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "design/sweep_plan.h"

namespace {

// read_real gives back a refusal that tests false when the text was accepted, hence EXPECT_FALSE
// for success here and in the other tests of these readers.
TEST(DesignValues, RealsFollowOneGrammarAndAreRoundedOnce) {
    // The last row is 1 + 2^-24, the midpoint of two floats, plus about 1e-29. Read as a double
    // first, the excess is lost and the tie goes to the even 1.0; rounded once from the decimal
    // text, it goes up to 1.00000012.
    const struct {
        const char* text;
        float value;
    } accepted[] = {
        {"2400", 2400.0f}, {"+2400.", 2400.0f}, {".25", 0.25f},     {"-0.5e-1", -0.05f},   {"1E3", 1000.0f},
        {"1e+3", 1000.0f}, {"0010", 10.0f},     {"2400.1", 2400.1f}, {"1e30", 1e30f},
        // Halfway between two floats, just above: rounded once from the exact decimal.
        {"1.00000005960464477539062500001", 1.00000012f},
    };
    for (const auto& c : accepted) {
        float value = 0.0f;
        EXPECT_FALSE(design::read_real(c.text, &value)) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.value)) << c.text;
    }
    for (const char* refused : {"", "+", ".", "e3", "1e", "1e+", "2,400", " 2400", "2400 ", "1.0D3", "1d3", "0x10",
                                "inf", "nan", "1..2", "1e3.5", "--1", "1e50"}) {
        // The 7 is a marker: a refused text must leave the caller's value untouched. That includes
        // 1e50, which is well formed but too large for a float and is refused rather than turned
        // into infinity.
        float value = 7.0f;
        EXPECT_TRUE(design::read_real(refused, &value)) << refused;
        EXPECT_EQ(value, 7.0f) << refused;
    }
}

TEST(DesignValues, IntegersAreDecimalWithLeadingZerosDecimal) {
    std::int32_t value = 0;
    // Read as octal this would be 8.
    EXPECT_FALSE(design::read_integer("010", &value));
    EXPECT_EQ(value, 10);
    EXPECT_FALSE(design::read_integer("-3", &value));
    EXPECT_EQ(value, -3);
    // 2147483648 is one more than the largest 32-bit integer, so it is refused rather than wrapped
    // to a negative number.
    for (const char* refused : {"", "-", "0x10", "4.0", "1e2", " 4", "2147483648", "4,"})
        EXPECT_TRUE(design::read_integer(refused, &value)) << refused;
}

TEST(DesignValues, ChecksNameTheFirstRefusedOptionAfterRounding) {
    const struct {
        const char *FS, *M, *L, *ALPHA;
        const char* option;  // "" when accepted
    } cases[] = {
        {"2400", "4", "8", "0.25", ""},
        {"1e-30", "1", "1", "0", ""},
        {"1e30", "512", "1", "1", ""},
        {"1.00000001e30", "1", "512", "1.00000001", ""},  // round to 1e30f and 1
        {"1.1e30", "4", "8", "0.25", "--fs"},
        {"0", "4", "8", "0.25", "--fs"},
        {"-2400", "4", "8", "0.25", "--fs"},
        {"2400", "0", "8", "0.25", "-m"},
        {"2400", "4", "0", "0.25", "-l"},
        {"2400", "128", "65", "0.25", "-l"},  // 8320 > 8192
        {"2400", "8192", "1", "0.25", ""},
        {"2400", "4", "8", "1.0000001", "--alpha"},
        {"2400", "4", "8", "1e-39", "--alpha"},
        {"2400", "4", "8", "-1e-3", "--alpha"},
    };
    for (const auto& c : cases) {
        design::Values values;
        const auto refusal = design::read_design_values(c.FS, c.M, c.L, c.ALPHA, &values);
        EXPECT_EQ(refusal ? refusal->option : "", c.option) << c.FS << " " << c.M << " " << c.L << " " << c.ALPHA;
    }
}

TEST(SweepLists, RangesEndAtStopWithinAStepsBillionthAndListsKeepTheirOrder) {
    std::vector<float> reals;
    ASSERT_FALSE(design::read_real_list("0:1:0.05", &reals));
    ASSERT_EQ(reals.size(), 21u);
    EXPECT_EQ(reals.back(), 1.0f);
    EXPECT_EQ(reals[1], 0.05f);
    // In double arithmetic (0.3 - 0.1) / 0.1 comes out just below 2, so cutting it to an integer
    // would lose the end point. The tolerance at the stop keeps the third value.
    ASSERT_FALSE(design::read_real_list("0.1:0.3:0.1", &reals));
    EXPECT_EQ(reals.size(), 3u);
    ASSERT_FALSE(design::read_real_list("0.5,0.25,1", &reals));
    EXPECT_EQ(reals, (std::vector<float>{0.5f, 0.25f, 1.0f}));
    std::vector<std::int32_t> integers;
    ASSERT_FALSE(design::read_integer_list("1:16:5", &integers));
    EXPECT_EQ(integers, (std::vector<std::int32_t>{1, 6, 11, 16}));
    // A repeated value stays in the list, and 008 is read as decimal 8.
    ASSERT_FALSE(design::read_integer_list("8,2,008", &integers));
    EXPECT_EQ(integers, (std::vector<std::int32_t>{8, 2, 8}));
    // Besides malformed texts, these cover a descending range, a step that is zero or negative,
    // and a well-formed range of a million values.
    for (const char* refused : {"", "1,", ",1", "1:2", "1:2:3:4", "2:1:1", "1:2:0", "1:2:-1", "1:1000000:1", "a"})
        EXPECT_TRUE(design::read_integer_list(refused, &integers)) << refused;
    for (const char* refused : {"0:1", "1:0:0.1", "0:1:0", "0:1:1e-9", "0:1:-0.1", "0;1"})
        EXPECT_TRUE(design::read_real_list(refused, &reals)) << refused;
}

TEST(SweepPlan, PairsSkipProductsAbove8192AndDesignsRunMOutermost) {
    design::SweepPlan plan;
    ASSERT_FALSE(design::read_sweep_plan("2400", "64,128,256", "64,128", "0,0.5", &plan));
    // (64,64) (64,128) (128,64) kept; (128,128) (256,64) (256,128) skipped, two ALPHA each.
    EXPECT_EQ(plan.designs(), 6);
    EXPECT_EQ(plan.skipped, 6);
    const design::Values third = plan.design(2);
    EXPECT_EQ(third.M, 64);
    EXPECT_EQ(third.L, 128);
    EXPECT_EQ(third.ALPHA, 0.0f);
    const design::Values last = plan.design(5);
    EXPECT_EQ(last.M, 128);
    EXPECT_EQ(last.L, 64);
    EXPECT_EQ(last.ALPHA, 0.5f);
    EXPECT_EQ(design::read_sweep_plan("2400", "1:100:1", "1:100:1", "0:1:0.0001", &plan)->option, "--alpha");
}

// Values given as values (as Python gives them) make the plan the texts make.
TEST(SweepPlan, ValuesGivenAsValuesPlanAsTheirTextsDo) {
    design::SweepPlan from_text;
    ASSERT_FALSE(design::read_sweep_plan("2400", "16,32,64", "16,32", "0,0.5", &from_text));
    design::SweepPlan given;
    given.FS = 2400.0f;
    given.M = {16, 32, 64};
    given.L = {16, 32};
    given.ALPHA = {0.0f, 0.5f};
    // plan_sweep works in place: it reads FS and the three lists and fills in pairs and skipped.
    ASSERT_FALSE(design::plan_sweep(&given));
    EXPECT_EQ(given.pairs, from_text.pairs);
    EXPECT_EQ(given.skipped, from_text.skipped);
    // The first refused value in the order FS, M, L, ALPHA names its option.
    given.L = {0};
    given.ALPHA = {2.0f};
    EXPECT_EQ(design::plan_sweep(&given)->option, "-l");
    // L and ALPHA are still bad from the step before, so this shows that M is looked at ahead of
    // both.
    given.M = {-1};
    EXPECT_EQ(design::plan_sweep(&given)->option, "-m");
}

}  // namespace
