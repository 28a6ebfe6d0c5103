// The shortest round-trip decimal, laid out as Python's repr of a float.
#include "design/shortest_decimal.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

TEST(ShortestDecimal, LaysNumbersOutAsPythonsRepr) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2400.0, "2400.0"},
        {0.25, "0.25"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-8.0, "-8.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-1.5e-7, "-1.5e-07"},
        {1234567890123456.0, "1234567890123456.0"},
        {1e16, "1e+16"},
        {12345678901234567890.0, "1.2345678901234567e+19"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1185.6593513488767, "1185.6593513488767"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
    };
    for (const auto& c : cases) EXPECT_EQ(design::shortest_decimal(c.value), c.text) << c.text;
}

TEST(ShortestDecimal, ReadsBackToTheSameDoubleWithAtMostSeventeenDigits) {
    std::mt19937_64 bits(20261217);
    for (int i = 0; i < 200000; ++i) {
        const double value = std::bit_cast<double>(bits());
        if (!std::isfinite(value)) continue;
        const std::string text = design::shortest_decimal(value);
        double back = 0.0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(read.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
        // A point or an exponent: C reads the text as a double, not an int.
        ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
        // A fixed-notation number may carry zeros of layout (0.000123,
        // 2400.0); a scientific one carries its significant digits alone.
        if (text.find('e') == std::string::npos) continue;
        std::size_t digits = 0;
        for (char c : text.substr(0, text.find('e'))) {
            if (c >= '0' && c <= '9') ++digits;
        }
        ASSERT_LE(digits, 17u) << text;
    }
}

}  // namespace
