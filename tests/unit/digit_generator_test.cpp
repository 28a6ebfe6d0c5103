// The digit generator: worked cases, then a differential check against the
// C library's printf, whose %e and %f conversions are exact in glibc.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/program_fp_mode.h"
#include "textio/format/digit_generator.h"

namespace {

struct Generated {
    std::string digits;
    int exponent;
    bool operator==(const Generated&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Generated& g) {
    return os << "0." << g.digits << " E" << g.exponent;
}

template <typename Real>
Generated significant(Real x, int n) {
    textio::DecimalDigits out;
    if (!textio::significant_digits(x, n, out)) return {"(refused)", 0};
    return {std::string(out.digits, static_cast<std::size_t>(out.count)), out.exponent};
}

template <typename Real>
Generated fixed(Real x, int places) {
    textio::DecimalDigits out;
    if (!textio::fixed_digits(x, places, out)) return {"(refused)", 0};
    return {std::string(out.digits, static_cast<std::size_t>(out.count)), out.exponent};
}

// printf's %.*e of |x| as digits and exponent.
Generated reference_significant(double x, int n) {
    char text[128];
    std::snprintf(text, sizeof text, "%.*e", n - 1, std::fabs(x));
    Generated g{"", 0};
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p != '.') g.digits += *p;
    g.exponent = std::atoi(p + 1) + 1;
    if (x == 0) g.exponent = 0;
    return g;
}

// printf's %.*f of |x| as digits from the first nonzero one, and exponent.
Generated reference_fixed(double x, int places) {
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", places, std::fabs(x));
    std::string all;
    int integer_digits = -1;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.') {
            integer_digits = static_cast<int>(all.size());
        } else {
            all += *p;
        }
    }
    if (integer_digits < 0) integer_digits = static_cast<int>(all.size());
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) return {"", 0};
    return {all.substr(first), integer_digits - static_cast<int>(first)};
}

// Runs the body with flush-to-zero and denormals-are-zero set, as the
// program does, and gives the previous mode back.
template <typename Body>
void under_program_mode(Body body) {
    test_support::ProgramFloatingPointMode mode;
    body();
}

TEST(DigitGenerator, RoundsTheExactValueToNearestWithTiesToEven) {
    EXPECT_EQ(significant(1234565.0, 6), (Generated{"123456", 7}));
    EXPECT_EQ(significant(1234575.0, 6), (Generated{"123458", 7}));
    // 0.1234565 is stored a little below the halfway point
    EXPECT_EQ(significant(0.1234565, 6), (Generated{"123456", 0}));
    EXPECT_EQ(significant(0.125, 2), (Generated{"12", 0}));
    EXPECT_EQ(significant(0.375, 2), (Generated{"38", 0}));
    // a carry out of the first digit raises the exponent
    EXPECT_EQ(significant(0.9999996, 6), (Generated{"100000", 1}));
    EXPECT_EQ(significant(-9.5, 1), (Generated{"1", 2}));
    EXPECT_EQ(significant(0.001, 3), (Generated{"100", -2}));
    EXPECT_EQ(significant(-0.0, 4), (Generated{"0000", 0}));
    // a real32 from its own value, 0.100000001490116119384765625
    EXPECT_EQ(significant(0.1f, 10), (Generated{"1000000015", 0}));
    EXPECT_EQ(significant(16777217.0f, 8), (Generated{"16777216", 8}));
    // refused rather than cut short
    EXPECT_EQ(significant(1.0, 0), (Generated{"(refused)", 0}));
    EXPECT_EQ(significant(1.0, textio::max_generated_digits + 1), (Generated{"(refused)", 0}));
    EXPECT_EQ(significant(1.0 / 3.0, textio::max_generated_digits).digits.size(),
              std::size_t{textio::max_generated_digits});
}

TEST(DigitGenerator, FixedPlacesFormCountsDigitsUpToTheLastPlace) {
    EXPECT_EQ(fixed(0.00123, 4), (Generated{"12", -2}));
    EXPECT_EQ(fixed(0.996, 2), (Generated{"100", 1}));
    EXPECT_EQ(fixed(12345.678, 1), (Generated{"123457", 5}));
    EXPECT_EQ(fixed(2.5, 0), (Generated{"2", 1}));
    EXPECT_EQ(fixed(3.5, 0), (Generated{"4", 1}));
    EXPECT_EQ(fixed(0.5, 0), (Generated{"", 0}));   // ties to the even 0
    EXPECT_EQ(fixed(0.004, 2), (Generated{"", 0}));
    EXPECT_EQ(fixed(-0.0, 5), (Generated{"", 0}));
    EXPECT_EQ(fixed(0.1f, 12), (Generated{"100000001490", 0}));
    EXPECT_EQ(fixed(1.0E300, 0), (Generated{"(refused)", 0}));
    EXPECT_EQ(fixed(5.0E-324, 100000), (Generated{"(refused)", 0}));
    EXPECT_EQ(fixed(5.0E-324, 325), (Generated{"49", -323}));
    EXPECT_EQ(fixed(5.0E-324, 403).digits.size(), std::size_t{textio::max_generated_digits});
    EXPECT_EQ(fixed(5.0E-324, 404), (Generated{"(refused)", 0}));
}

// Doubles of every kind the fields meet: random bit patterns over the whole
// exponent range, subnormals, neighbours of powers of ten, and exact ties
// at the digit counts under test.
std::vector<double> sample_doubles(std::mt19937_64& random, int count) {
    std::vector<double> values;
    auto from_bits = [](std::uint64_t bits) {
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    };
    for (int i = 0; i < count; ++i) {
        double x = from_bits(random());
        if (std::isfinite(x)) values.push_back(x);
        values.push_back(from_bits(random() & 0x800FFFFFFFFFFFFFull));  // subnormal
    }
    // Every binade of the normal doubles, where the decimal exponent is
    // first estimated from the binary one.
    for (int b = -1022; b <= 1023; ++b) {
        values.push_back(std::ldexp(1.0, b));
        values.push_back(std::ldexp(1.75, b));
    }
    for (int k = -323; k <= 308; ++k) {
        const double p = std::pow(10.0, k);
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, INFINITY));
    }
    for (int i = 0; i < count / 4; ++i) {
        // an odd integer over 2 ends in 5 after the point: a tie one digit
        // beyond its integer digits, scaled by powers of two to move the point
        const std::uint64_t odd = (random() >> 11) | 1;
        const double tie = static_cast<double>(odd) / 2.0;
        values.push_back(tie);
        values.push_back(std::ldexp(tie, static_cast<int>(random() % 80) - 40));
        // d + 1 digit integers ending in 5 (below 2**53, so exact): ties at
        // d = 6, 7, 8 and 15 digits
        for (std::uint64_t scale : {100000ull, 1000000ull, 10000000ull, 100000000000000ull}) {
            values.push_back(static_cast<double>((random() % (8 * scale) + scale) * 10 + 5));
        }
    }
    return values;
}

TEST(DigitGenerator, AgreesWithPrintfOnDoubles) {
    std::mt19937_64 random(20240611);
    const std::vector<double> values = sample_doubles(random, 6000);
    // The fields' counts, and the short path's bounds (1 and 17 digits) and
    // the first count past it.
    const int counts[] = {1, 6, 7, 8, 15, 16, 17, 18};
    constexpr std::size_t per_value = std::size(counts);
    std::vector<Generated> expected;
    for (double x : values)
        for (int n : counts) expected.push_back(reference_significant(x, n));
    // half the comparisons with the program's floating-point mode
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Generated> got;
        auto generate = [&] {
            for (double x : values)
                for (int n : counts) got.push_back(significant(x, n));
        };
        if (pass == 0) {
            generate();
        } else {
            under_program_mode(generate);
        }
        int failures = 0;
        for (std::size_t i = 0; i < got.size() && failures < 10; ++i) {
            if (got[i] == expected[i]) continue;
            ++failures;
            ADD_FAILURE() << "pass " << pass << ": " << std::hexfloat << values[i / per_value] << " to "
                          << counts[i % per_value] << " digits: " << got[i] << ", printf " << expected[i];
        }
    }
}

TEST(DigitGenerator, AgreesWithPrintfOnFloats) {
    std::mt19937 random(7);
    std::vector<float> values;
    auto from_bits = [](std::uint32_t bits) {
        float x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    };
    for (int i = 0; i < 8000; ++i) {
        const float x = from_bits(random());
        if (std::isfinite(x)) values.push_back(x);
        values.push_back(from_bits(random() & 0x807FFFFFu));
    }
    for (int k = -45; k <= 38; ++k) {
        const float p = std::pow(10.0f, static_cast<float>(k));
        values.push_back(std::nextafter(p, 0.0f));
        values.push_back(p);
        values.push_back(std::nextafter(p, INFINITY));
    }
    for (int i = 0; i < 2000; ++i) {  // ties: 24-bit odd integers over powers of two
        const float odd = static_cast<float>((random() & 0xFFFFFF) | 1);
        values.push_back(std::ldexp(odd, -static_cast<int>(random() % 12) - 1));
    }
    const int counts[] = {1, 6, 7, 8, 9, 15, 16, 17, 18};
    constexpr std::size_t per_value = std::size(counts);
    std::vector<Generated> expected;
    for (float x : values)
        for (int n : counts) expected.push_back(reference_significant(static_cast<double>(x), n));
    std::vector<Generated> got;
    under_program_mode([&] {
        for (float x : values)
            for (int n : counts) got.push_back(significant(x, n));
    });
    int failures = 0;
    for (std::size_t i = 0; i < got.size() && failures < 10; ++i) {
        if (got[i] == expected[i]) continue;
        ++failures;
        ADD_FAILURE() << std::hexfloat << values[i / per_value] << " to " << counts[i % per_value]
                      << " digits: " << got[i] << ", printf " << expected[i];
    }
}

TEST(DigitGenerator, FixedPlacesAgreeWithPrintf) {
    std::mt19937_64 random(99);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) {
        // magnitudes from 1e-30 to 1e30, so that the digits stay within bounds
        const double mantissa = std::ldexp(static_cast<double>(random() >> 11), -53);
        values.push_back(mantissa * std::pow(10.0, static_cast<int>(random() % 61) - 30));
        values.push_back(static_cast<double>(random() % 2000001) / 16.0);  // ties at 0..3 places
    }
    const int places[] = {0, 1, 2, 3, 6, 15, 40};
    int failures = 0;
    under_program_mode([&] {
        for (double x : values) {
            for (int p : places) {
                const Generated expected = reference_fixed(x, p);
                if (expected.digits.size() > textio::max_generated_digits) continue;
                const Generated got = fixed(x, p);
                if (got == expected || failures >= 10) continue;
                ++failures;
                ADD_FAILURE() << std::hexfloat << x << " to " << p << " places: " << got
                              << ", printf " << expected;
            }
        }
    });
}

// Subnormals are expanded exactly apart from std::to_chars: their fixed form
// from the first place that shows a digit to the last that still fits,
// generated in the program's mode (the references are taken outside it).
// The significant-digit form of subnormals is in the differential tests
// above.
TEST(DigitGenerator, SubnormalFixedPlacesAgreeWithPrintf) {
    struct Case {
        double x;
        float f;
        bool is_float;  // f is the value, else x
        int places;
        Generated expected;
    };
    std::vector<Case> cases;
    std::mt19937_64 random(5);
    auto add_double = [&](double x) {
        for (int p : {300, 308, 316, 320, 323, 324, 330, 350, 370, 390, 400, 403})
            cases.push_back({x, 0.0f, false, p, reference_fixed(x, p)});
    };
    auto add_float = [&](float f) {
        for (int p : {38, 40, 43, 44, 45, 46, 50, 60, 80, 100, 120})
            cases.push_back({0.0, f, true, p, reference_fixed(f, p)});
    };
    add_double(std::numeric_limits<double>::denorm_min());
    add_double(std::nextafter(std::numeric_limits<double>::min(), 0.0));
    add_float(std::numeric_limits<float>::denorm_min());
    for (int i = 0; i < 200; ++i) {
        const std::uint64_t bits = (random() & 0x000FFFFFFFFFFFFFull) >> (random() % 52);
        if (bits != 0) add_double(std::bit_cast<double>(bits));
        add_float(std::ldexp(static_cast<float>(random() % 0x7FFFFF + 1), -149));
    }
    std::vector<Generated> got;
    under_program_mode([&] {
        for (const Case& c : cases) got.push_back(c.is_float ? fixed(c.f, c.places) : fixed(c.x, c.places));
    });
    int failures = 0;
    for (std::size_t i = 0; i < cases.size() && failures < 10; ++i) {
        const Case& c = cases[i];
        if (c.expected.digits.size() > textio::max_generated_digits || got[i] == c.expected) continue;
        ++failures;
        ADD_FAILURE() << std::hexfloat << (c.is_float ? c.f : c.x) << " to " << c.places
                      << " places: " << got[i] << ", printf " << c.expected;
    }
}

}  // namespace
