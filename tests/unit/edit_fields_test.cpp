// Aw, Iw and Ew.d fields, checked character by character.
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "tests/support/program_fp_mode.h"
#include "textio/format/edit_fields.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Real stays a template parameter so that a float reaches edit_ew as a float. The '#' filler
// occurs in no expected field, so a position edit_ew leaves unwritten fails the comparison.
template <typename Real>
std::string ew(Real value, int w, int d) {
    std::string field(static_cast<std::size_t>(w), '#');
    textio::edit_ew(value, w, d, field.data());
    return field;
}

std::string iw(std::int32_t value, int w) {
    std::string field(static_cast<std::size_t>(w), '#');
    textio::edit_iw(value, w, field.data());
    return field;
}

struct EwCase {
    // The literal's type picks the alternative: 0.1 is held as a double, 0.1f as a float.
    std::variant<double, float> value;
    int w;
    int d;
    const char* field;
};

TEST(EditEw, WritesEveryFormOfTheExponentField) {
    // The coefficient is below 1, so 1.2345678 prints exponent 01, not 00. A three-digit exponent
    // takes the place of the E: 1.0E99 is 0.1 times 10**100 and ends in +100, while 9.9999E98
    // still ends in E+99. The narrowest unsigned field is d + 5: with d = 6 the point, six digits
    // and E+00 fill 11 positions, and a minus sign needs a twelfth. Negative zero prints no sign,
    // so it still fits 11.
    const EwCase cases[] = {
        // the coefficient field E15.6
        {1.2345678, 15, 6, "   0.123457E+01"},
        {-0.5, 15, 6, "  -0.500000E+00"},
        {0.0, 15, 6, "   0.000000E+00"},
        {-0.0, 15, 6, "   0.000000E+00"},
        {1.0E-10, 15, 6, "   0.100000E-09"},
        {1.0E100, 15, 6, "   0.100000+101"},
        {-1.0E-300, 15, 6, "  -0.100000-299"},
        {1.0E99, 15, 6, "   0.100000+100"},
        {9.9999E98, 15, 6, "   0.999990E+99"},
        {1.7976931348623157E308, 15, 6, "   0.179769+309"},
        {4.9406564584124654E-324, 15, 6, "   0.494066-323"},
        {nan, 15, 6, "            NaN"},
        {-nan, 15, 6, "            NaN"},
        {inf, 15, 6, "       Infinity"},
        {-inf, 15, 6, "      -Infinity"},
        // ties to the even digit, decided on the exact binary value
        {0.1234565, 15, 6, "   0.123456E+00"},
        {1234565.0, 15, 6, "   0.123456E+07"},
        {1234575.0, 15, 6, "   0.123458E+07"},
        {0.9999996, 15, 6, "   0.100000E+01"},
        {0.99999949, 15, 6, "   0.999999E+00"},
        // a real32 from its own value: 0.1f is 0.100000001490116...
        {0.1f, 15, 6, "   0.100000E+00"},
        {0.1f, 15, 9, "0.100000001E+00"},
        {std::numeric_limits<float>::denorm_min(), 15, 6, "   0.140130E-44"},
        {-std::numeric_limits<float>::infinity(), 15, 6, "      -Infinity"},
        // the "0" only when a position is left; the sign before the "0"
        {0.5, 11, 6, ".500000E+00"},
        {0.5, 12, 6, "0.500000E+00"},
        {-0.5, 12, 6, "-.500000E+00"},
        {-0.5, 13, 6, "-0.500000E+00"},
        {-0.5, 11, 6, "***********"},
        {0.5, 10, 6, "**********"},
        {-0.0, 11, 6, ".000000E+00"},
        {-1.0E-300, 11, 6, "***********"},
        // Infinity, Inf and asterisks by width
        {inf, 8, 3, "Infinity"},
        {-inf, 8, 3, "    -Inf"},
        {-inf, 9, 3, "-Infinity"},
        {inf, 3, 1, "Inf"},
        {-inf, 3, 1, "***"},
        {-inf, 4, 1, "-Inf"},
        {nan, 3, 1, "NaN"},
        {nan, 2, 1, "**"},
    };
    for (const EwCase& c : cases) {
        const std::string field = std::holds_alternative<double>(c.value)
                                      ? ew(std::get<double>(c.value), c.w, c.d)
                                      : ew(std::get<float>(c.value), c.w, c.d);
        EXPECT_EQ(field, c.field) << "E" << c.w << "." << c.d;
    }
}

TEST(EditEw, SubnormalsAreExactUnderDenormalsAreZero) {
    std::string dbl;
    std::string flt;
    std::string neg;
    {
        // Lives just for the inner block: the fields are made while the mode object exists and
        // compared after it is destroyed. The strings are declared outside so that they survive
        // it.
        test_support::ProgramFloatingPointMode mode;
        dbl = ew(4.9406564584124654E-324, 15, 6);
        flt = ew(std::numeric_limits<float>::denorm_min(), 15, 6);
        // The largest subnormal magnitude, one step below the smallest normal double
        // 2.2250738585072014E-308.
        neg = ew(-2.2250738585072009E-308, 16, 7);
    }
    EXPECT_EQ(dbl, "   0.494066-323");
    EXPECT_EQ(flt, "   0.140130E-44");
    EXPECT_EQ(neg, "  -0.2225074-307");
}

// The sign counts towards the width: -12 fills I3, while -100 needs four positions and gives
// asterisks. The lowest int32 needs 11; its magnitude 2147483648 has no positive int32, so
// negating it in that type would overflow.
TEST(EditIw, RightJustifiesOrFillsWithAsterisks) {
    const struct {
        std::int32_t value;
        int w;
        const char* field;
    } cases[] = {
        {7, 3, "  7"},
        {511, 3, "511"},
        {-12, 3, "-12"},
        {1000, 3, "***"},
        {-100, 3, "***"},
        {0, 3, "  0"},
        {0, 1, "0"},
        {-1, 1, "*"},
        {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
        {std::numeric_limits<std::int32_t>::min(), 10, "**********"},
        {std::numeric_limits<std::int32_t>::max(), 12, "  2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(iw(c.value, c.w), c.field) << c.value << " in I" << c.w;
}

TEST(EditAw, PadsOnTheLeftOrKeepsTheFirstCharacters) {
    std::string field(5, '#');
    textio::edit_aw("abc", 5, field.data());
    EXPECT_EQ(field, "  abc");
    // Assigning resizes the string to the next width, so the comparison covers exactly the
    // characters of the field; data() is taken again afterwards.
    field = "##";
    textio::edit_aw("abc", 2, field.data());
    EXPECT_EQ(field, "ab");
    field = "###";
    textio::edit_aw("abc", 3, field.data());
    EXPECT_EQ(field, "abc");
}

}  // namespace
