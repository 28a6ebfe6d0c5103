// The rounding of the fixed-point kit's values to doubles, which both
// accurate paths' rounding tests rest on: ties to even, the sticky bits in
// every lower word, the carry into the next binade, two's complement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "crmath/core/fixed_point.h"

namespace {

using crmath::detail::Fixed;
using crmath::detail::fixed_negate;
using crmath::detail::fixed_to_double;
using crmath::detail::signed_fixed_to_double;

// One row of the table: a fixed-point input, the double it must round to, and a label printed on
// failure.
struct RoundingCase {
    const char* what;
    // The first word is the integer part and the other three the fraction, high word first, so the
    // last word counts units of 2^-192 and a 3 there is 0x1.8p-191.
    Fixed<3> value;
    double nearest;
};

TEST(FixedPoint, RoundsToNearestEven) {
    const std::uint64_t top = std::uint64_t{1} << 63;
    // Bit 11 of the first fraction word is 2^-53, half a unit in the last place of 1.0; 3 << 11 is
    // one and a half units, which ties up to 1 + 2^-51.
    const RoundingCase cases[] = {
        {"zero", {{0, 0, 0, 0}}, 0.0},
        {"one", {{1, 0, 0, 0}}, 1.0},
        {"tie below an even significand", {{1, std::uint64_t{1} << 11, 0, 0}}, 1.0},
        {"tie broken by a middle word", {{1, std::uint64_t{1} << 11, 1, 0}}, 1.0 + 0x1p-52},
        {"tie broken by the last word", {{1, std::uint64_t{1} << 11, 0, 1}}, 1.0 + 0x1p-52},
        {"tie below an odd significand", {{1, std::uint64_t{3} << 11, 0, 0}}, 1.0 + 0x1p-51},
        {"just below a tie", {{1, (std::uint64_t{1} << 11) - 1, ~std::uint64_t{0}, ~std::uint64_t{0}}}, 1.0},
        {"carry into the next binade", {{1, ~std::uint64_t{0}, 0, 0}}, 2.0},
        {"leading one in the last word", {{0, 0, 0, 3}}, 0x1.8p-191},
        {"tie, leading one at a word's top bit", {{0, top | (1u << 10), 0, 0}}, 0.5},
        {"tie broken by the next word", {{0, top | (1u << 10), 1, 0}}, 0.5 + 0x1p-53},
    };
    for (const RoundingCase& c : cases) {
        EXPECT_EQ(fixed_to_double(c.value), c.nearest) << c.what;
        EXPECT_EQ(signed_fixed_to_double(c.value), c.nearest) << c.what;
        if (c.nearest != 0.0) {
            // Ties to even is symmetric about zero, so 1 + 2^-53 negated must give -1.0.
            EXPECT_EQ(signed_fixed_to_double(fixed_negate(c.value)), -c.nearest) << c.what;
        }
    }
    EXPECT_EQ(signed_fixed_to_double(Fixed<3>{{top, 0, 0, 0}}), -0x1p63) << "the most negative value";
    // EXPECT_EQ takes -0.0 as equal to 0.0, so the sign of zero needs its own check.
    EXPECT_FALSE(std::signbit(signed_fixed_to_double(Fixed<3>{})));
}

}  // namespace
