// The 24- and 15-character number fields of list-directed records.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_fp_mode.h"
#include "textio/format/list_fields.h"

namespace {

// The '#' filler shows up in the comparison wherever the renderer leaves a position unwritten.
std::string real64(double value) {
    std::string field(textio::real64_field_width, '#');
    textio::render_list_real64(value, field.data());
    return field;
}

std::string real32(float value) {
    std::string field(textio::real32_field_width, '#');
    textio::render_list_real32(value, field.data());
    return field;
}

// Pads the words that stand at the left of a field: " NaN" is 4 characters, so it takes 20 blanks
// in the 24-character field and 11 in the 15-character one.
std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

TEST(ListReal64, RendersFixedAndExponentForms) {
    // Fixed form holds 15 significant digits and five blanks where the exponent would stand;
    // exponent form holds 16 digits. The value rounded to 15 digits decides: from 0.1 up to below
    // 10**15 it is fixed, so 999999999999999.6, which rounds to 10**15, takes the exponent form.
    // Zero takes the exponent form too, and negative zero loses its sign.
    const struct {
        double value;
        std::string field;
    } cases[] = {
        {1.0, "   1.00000000000000     "},
        {-0.5, " -0.500000000000000     "},
        {1.0E-10, "  1.000000000000000E-010"},
        {12345.678, "   12345.6780000000     "},
        {0.0, "  0.000000000000000E+000"},
        {-0.0, "  0.000000000000000E+000"},
        {0.1, "  0.100000000000000     "},
        {-2.0, "  -2.00000000000000     "},
        {1.0E15, "  1.000000000000000E+015"},
        {std::nan(""), " NaN" + blanks(20)},
        {-std::numeric_limits<double>::infinity(), " -Infinity" + blanks(14)},
        {std::numeric_limits<double>::infinity(), " Infinity" + blanks(15)},
        // the largest double below 0.1 rounds to 0.1 at 15 digits: fixed form
        {std::nextafter(0.1, 0.0), "  0.100000000000000     "},
        // 15 digits carry to 10**14 (still fixed) or 10**15 (exponent form,
        // whose 16 digits do not carry)
        {99999999999999.98, "   100000000000000.     "},
        {999999999999999.6, "  9.999999999999996E+014"},
        {123456789012345.6, "   123456789012346.     "},
        {0.09999999999999995, "  0.100000000000000     "},  // just above the tie
        {0.0999999999999999, "  9.999999999999989E-002"},
        {-1.0E-5, " -1.000000000000000E-005"},
        {1.7976931348623157E308, "  1.797693134862316E+308"},
        {-4.9406564584124654E-324, " -4.940656458412465E-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(real64(c.value), c.field) << c.value;
}

TEST(ListReal32, RendersFromTheSingleValue) {
    // The same scheme with 7 digits in fixed form, 8 with an exponent, and four trailing blanks.
    // 9999999.0 still fits 7 digits, 1.0E7 does not. 0.099999994 stays below 0.1 at 7 digits, so
    // it goes to exponent form.
    const struct {
        float value;
        std::string field;
    } cases[] = {
        {1.0f, "   1.000000    "},
        {-0.5f, " -0.5000000    "},
        {1.0E-10f, "  1.0000000E-10"},
        {12345.678f, "   12345.68    "},  // stored as 12345.677734375
        {0.0f, "  0.0000000E+00"},
        {-0.0f, "  0.0000000E+00"},
        {1.0E7f, "  1.0000000E+07"},
        {9999999.0f, "   9999999.    "},
        {0.099999994f, "  9.9999994E-02"},
        // the last frequency of a typical response file
        {4800.00244140625f, "   4800.002    "},
        {std::nanf(""), " NaN" + blanks(11)},
        {-std::numeric_limits<float>::infinity(), " -Infinity" + blanks(5)},
        {std::numeric_limits<float>::max(), "  3.4028235E+38"},
        {std::numeric_limits<float>::denorm_min(), "  1.4012985E-45"},
    };
    for (const auto& c : cases) EXPECT_EQ(real32(c.value), c.field) << c.value;
}

TEST(ListReals, SubnormalsAreExactUnderDenormalsAreZero) {
    std::string dbl;
    std::string flt;
    {
        // With denormals taken as zero, floating-point arithmetic on these values would lose them
        // and the fields would show a zero; the expected digits prove the renderers keep the
        // value.
        test_support::ProgramFloatingPointMode mode;
        dbl = real64(4.9406564584124654E-324);
        flt = real32(-std::numeric_limits<float>::denorm_min());
    }
    EXPECT_EQ(dbl, "  4.940656458412465E-324");
    EXPECT_EQ(flt, " -1.4012985E-45");
}

TEST(ListInt32, FillsTwelveCharacters) {
    std::string field(textio::int32_field_width, '#');
    // Written as a subtraction so that each literal fits an int. The eleven characters of the
    // lowest value leave one blank in front.
    textio::render_list_int32(-2147483647 - 1, field.data());
    EXPECT_EQ(field, " -2147483648");
}

}  // namespace
