// Text to a 32-bit integer and to a real: statuses, special forms, and the
// exact rounding checked against the C library on generated decimal strings.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_fp_mode.h"
#include "textio/format/text_to_number.h"

namespace {

using test_support::ProgramFloatingPointMode;

TEST(TextToInt32, StatusesAndValues) {
    struct Case {
        const char* text;
        int status;
        std::int32_t value;
    };
    const Case cases[] = {
        {"0", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"   42", 0, 42},
        {"+7", 0, 7},
        {"-0007", 0, -7},
        {"1 2 3", 0, 123},
        {"- 5", 0, -5},
        {"2147483647", 0, 2147483647},
        {"-2147483648", 0, INT32_MIN},
        {"2147483648", 8, 0},
        {"-2147483649", 8, 0},
        {"18446744073709551615", 8, 0},
        {"18446744073709551616", 8, 0},
        {"12-3", 3, 0},
        {"1A", 3, 0},
        {"1.0", 3, 0},
        {"1\t", 3, 0},
        {"INF", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t value = 99;
        EXPECT_EQ(textio::text_to_int32(c.text, std::strlen(c.text), &value), c.status);
        EXPECT_EQ(value, c.value);
    }
}

int convert4(const std::string& text, std::uint32_t* bits) {
    float value = 0.0f;
    int status = textio::text_to_real(text.data(), text.size(), 4, &value);
    *bits = std::bit_cast<std::uint32_t>(value);
    return status;
}

int convert8(const std::string& text, std::uint64_t* bits) {
    double value = 0.0;
    int status = textio::text_to_real(text.data(), text.size(), 8, &value);
    *bits = std::bit_cast<std::uint64_t>(value);
    return status;
}

// An 8-byte result to be taken from the C library's strtod of the same text.
constexpr std::uint64_t as_strtod = 1;

TEST(TextToReal, FormsAndStatuses) {
    ProgramFloatingPointMode mode;
    struct Case {
        std::string text;
        int status4;
        std::uint32_t bits4;  // compared when status4 is 0
        int status8;
        std::uint64_t bits8;  // compared when status8 is 0
    };
    const std::string midpoint_above_max = "340282356779733661637539395458142568448";
    const Case cases[] = {
        {"100", 0, 0x42C80000u, 0, 0x4059000000000000u},
        {" \t\r\n\v\f1.0D2", 0, 0x42C80000u, 0, 0x4059000000000000u},
        {"1.0q2", 0, 0x42C80000u, 0, 0x4059000000000000u},
        {"1.0e+2", 0, 0x42C80000u, 0, 0x4059000000000000u},
        {"1.0+2", 0, 0x42C80000u, 0, 0x4059000000000000u},
        {"10000-2", 0, 0x42C80000u, 0, 0x4059000000000000u},
        {"2E", 0, 0x40000000u, 0, 0x4000000000000000u},
        {"2E-", 0, 0x40000000u, 0, 0x4000000000000000u},
        {"+.5", 0, 0x3F000000u, 0, 0x3FE0000000000000u},
        {"5.", 0, 0x40A00000u, 0, 0x4014000000000000u},
        {"-0", 0, 0x80000000u, 0, 0x8000000000000000u},
        {"", 0, 0, 0, 0},
        {"-.", 0, 0x80000000u, 0, 0x8000000000000000u},
        {"0.1", 0, 0x3DCCCCCDu, 0, 0x3FB999999999999Au},
        {"1E0000000000000", 0, 0x3F800000u, 0, 0x3FF0000000000000u},  // leading zeros of an exponent
        {"1E-45", 0, 0x00000001u, 0, as_strtod},
        {"-1E-50", 0, 0x80000000u, 0, as_strtod},
        {"1E-400", 0, 0x00000000u, 0, 0},
        {"-1E-400", 0, 0x80000000u, 0, 0x8000000000000000u},
        {"1E-9999999", 0, 0, 0, 0},  // more than six exponent digits, negative: underflow
        {"1E1000000", 8, 0, 8, 0},   // more than six exponent digits, positive: overflow
        {"0E1000000", 8, 0, 8, 0},
        {"0E999999", 0, 0, 0, 0},
        {"1E39", 8, 0, 0, as_strtod},
        {"-1E309", 8, 0, 8, 0},
        {midpoint_above_max, 8, 0, 0, as_strtod},
        {midpoint_above_max.substr(0, 38) + "7", 0, 0x7F7FFFFFu, 0, as_strtod},
        {"INF", 0, 0x7F800000u, 0, 0x7FF0000000000000u},
        {"-iNfInItY", 0, 0xFF800000u, 0, 0xFFF0000000000000u},
        {"+Inf", 0, 0x7F800000u, 0, 0x7FF0000000000000u},
        {"nan", 0, 0xFFC00000u, 0, 0xFFF8000000000000u},
        {"-NAN", 0, 0xFFC00000u, 0, 0xFFF8000000000000u},
        {"+NaN", 0, 0x7FC00000u, 0, 0x7FF8000000000000u},
        {"NaN()", 0, 0xFFC00000u, 0, 0xFFF8000000000000u},
        {"NaN(x_9Z)", 0, 0xFFC00000u, 0, 0xFFF8000000000000u},
        {"NaN(x-9)", 3, 0, 3, 0},
        {"NaN(x", 3, 0, 3, 0},
        {"NaN(x)y", 3, 0, 3, 0},
        {"INFIN", 3, 0, 3, 0},
        {"INFINITYY", 3, 0, 3, 0},
        {"NANA", 3, 0, 3, 0},
        {"IN", 3, 0, 3, 0},
        {"1.5 ", 3, 0, 3, 0},
        {"1.2.3", 3, 0, 3, 0},
        {"12-", 3, 0, 3, 0},
        {"1E2.5", 3, 0, 3, 0},
        {"1E5E5", 3, 0, 3, 0},
        {"0x10", 3, 0, 3, 0},
        {"1F", 3, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t bits4 = 0;
        std::uint64_t bits8 = 0;
        EXPECT_EQ(convert4(c.text, &bits4), c.status4);
        if (c.status4 == 0) {
            EXPECT_EQ(bits4, c.bits4) << std::hex << bits4;
        }
        EXPECT_EQ(convert8(c.text, &bits8), c.status8);
        std::uint64_t expected8 = c.bits8;
        if (expected8 == as_strtod) expected8 = std::bit_cast<std::uint64_t>(std::strtod(c.text.c_str(), nullptr));
        if (c.status8 == 0) {
            EXPECT_EQ(bits8, expected8) << std::hex << bits8;
        }
    }
}

// Long mantissas: the digits beyond what decides the rounding still count.
TEST(TextToReal, EveryDigitCounts) {
    ProgramFloatingPointMode mode;
    // 1 + 2^-24 is the midpoint between 1 and the next float: ties to even.
    const std::string midpoint = "1.000000059604644775390625";
    std::uint32_t bits = 0;
    ASSERT_EQ(convert4(midpoint, &bits), 0);
    EXPECT_EQ(bits, 0x3F800000u);
    ASSERT_EQ(convert4(midpoint + std::string(5000, '0'), &bits), 0);
    EXPECT_EQ(bits, 0x3F800000u);
    ASSERT_EQ(convert4(midpoint + std::string(5000, '0') + "1", &bits), 0);
    EXPECT_EQ(bits, 0x3F800001u);
    ASSERT_EQ(convert4(std::string(100000, '0') + midpoint + "1E-0", &bits), 0);
    EXPECT_EQ(bits, 0x3F800001u);
    // A long run of zeros after the point moved back by a six-digit exponent.
    ASSERT_EQ(convert4("0." + std::string(999990, '0') + "25E999991", &bits), 0);
    EXPECT_EQ(bits, 0x40200000u);
}

std::string exact_decimal(double value) {
    char text[200];
    std::snprintf(text, sizeof text, "%.140e", value);  // exact for every float midpoint
    return text;
}

// The reference: the C library's exactly rounded conversion, in the
// default floating-point mode. Returns false when it overflows.
bool reference4(const std::string& text, std::uint32_t* bits) {
#ifdef _WIN32
    // mingw-w64's strtof rounds some subnormal midpoints to the smallest
    // normal float (1.5 * 2^-149 gives 2^-126); libstdc++'s from_chars is
    // exact. Out of range it leaves the value alone: strtof's zero or
    // infinity stands then.
    float value = 0.0f;
    const char* begin = text.c_str() + (text[0] == '+' ? 1 : 0);
    if (std::from_chars(begin, text.c_str() + text.size(), value).ec != std::errc())
        value = std::strtof(text.c_str(), nullptr);
#else
    float value = std::strtof(text.c_str(), nullptr);
#endif
    *bits = std::bit_cast<std::uint32_t>(value);
    return !std::isinf(value);
}

bool reference8(const std::string& text, std::uint64_t* bits) {
    double value = std::strtod(text.c_str(), nullptr);
    *bits = std::bit_cast<std::uint64_t>(value);
    return !std::isinf(value);
}

// Writes the exponent in one of the forms the C library does not know.
std::string respell_exponent(const std::string& text, std::mt19937_64& random) {
    std::size_t e = text.find('e');
    if (e == std::string::npos) return text;
    static const char letters[] = "DEQdeq";
    std::string respelled = text;
    bool signed_exponent = e + 1 < text.size() && (text[e + 1] == '+' || text[e + 1] == '-');
    if (signed_exponent && random() % 4 == 0) {
        respelled.erase(e, 1);  // a sign and no letter
    } else {
        respelled[e] = letters[random() % 6];
    }
    return respelled;
}

// Differences from the C library, by design of this conversion:
//  - D, Q and letterless exponents (1.5D3, 1.5+3) are read; the C library
//    gets the same number with an E;
//  - a value that rounds to infinity is status 8 and no value, where the C
//    library gives an infinity;
//  - exponents of more than six significant digits and the special words
//    (INF, NAN and its sign bit) are covered by the tests above, not here.
TEST(TextToReal, AgreesWithTheCLibraryOnGeneratedDecimals) {
    std::mt19937_64 random(20240611);
    int compared = 0;
    auto check = [&](const std::string& text) {
        std::string ours_text = respell_exponent(text, random);
        std::uint32_t expected4 = 0;
        std::uint64_t expected8 = 0;
        bool finite4 = reference4(text, &expected4);
        bool finite8 = reference8(text, &expected8);
        std::uint32_t got4 = 0;
        std::uint64_t got8 = 0;
        int status4 = 0;
        int status8 = 0;
        {
            ProgramFloatingPointMode mode;
            status4 = convert4(ours_text, &got4);
            status8 = convert8(ours_text, &got8);
        }
        ++compared;
        if (finite4) {
            EXPECT_EQ(status4, 0) << ours_text;
            EXPECT_EQ(got4, expected4) << ours_text << std::hex << " gives 0x" << got4 << ", not 0x" << expected4;
        } else {
            EXPECT_EQ(status4, 8) << ours_text;
        }
        if (finite8) {
            EXPECT_EQ(status8, 0) << ours_text;
            EXPECT_EQ(got8, expected8) << ours_text;
        } else {
            EXPECT_EQ(status8, 8) << ours_text;
        }
        return !::testing::Test::HasFailure();
    };

    // Random decimals: up to 40 digits, a point anywhere or none, exponents
    // over the whole float range and beyond it, subnormals included.
    for (int i = 0; i < 150000; ++i) {
        int digits = 1 + static_cast<int>(random() % 40);
        std::string text;
        if (random() % 2) text += random() % 2 ? '-' : '+';
        int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: no point
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        if (point == digits) text += '.';
        // The magnitude of the value: the float range and a margin, or
        // now and then the double range.
        int magnitude = static_cast<int>(random() % 100) - 55;
        if (random() % 4 == 0) magnitude = static_cast<int>(random() % 660) - 340;
        int exponent = magnitude - (point < 0 ? digits : point);
        text += 'e' + std::to_string(exponent);
        if (!check(text)) return;
    }

    // Exact midpoints between neighbouring floats, normal and subnormal,
    // the largest finite one's upper midpoint included, and the decimals
    // just above and just below each.
    for (int i = 0; i < 50000; ++i) {
        std::uint32_t bits = static_cast<std::uint32_t>(random() % 0x7F800000u);
        if (i < 300) bits = static_cast<std::uint32_t>(i);                // the smallest subnormals
        if (i >= 300 && i < 400) bits = 0x7F7FFFFFu - (i - 300);          // the largest finite ones
        if (i >= 400 && i < 500) bits = 0x007FFFFFu + (i - 450);          // across the normal boundary
        double low = std::bit_cast<float>(bits);
        double high = (bits == 0x7F7FFFFFu) ? std::ldexp(1.0, 128) : std::bit_cast<float>(bits + 1);
        double midpoint = (low + high) / 2;  // exact: 25 significant bits
        std::string exact = exact_decimal(midpoint);
        std::size_t e = exact.find('e');
        std::string above = exact.substr(0, e) + "00000000000000000000001" + exact.substr(e);
        if (!check(exact) || !check(above) || !check(exact_decimal(std::nextafter(midpoint, 0.0)))) return;
        if (random() % 2 && !check("-" + exact)) return;
    }
    EXPECT_GT(compared, 300000);
}

}  // namespace
