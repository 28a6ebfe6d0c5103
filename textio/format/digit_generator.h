// The digit generator: correctly rounded decimal digits of a binary real.
#pragma once

namespace textio {

// More digits than any field of this layer needs; the digits live in the
// result record, so producing them takes no heap.
inline constexpr int max_generated_digits = 80;

// The rounded value of |x| is 0.d1 d2 ... d(count) times ten to the power
// exponent; d1 is not 0 unless count is 0.
struct DecimalDigits {
    char digits[max_generated_digits];  // '0'..'9', not terminated
    int count = 0;
    int exponent = 0;
};

// |x| rounded to n significant digits (to nearest, ties to the even digit,
// from the exact binary value; a carry out of the first digit raises the
// exponent). A zero gives n zeros and exponent 0. False, with nothing
// produced, when n is below 1 or above max_generated_digits.
// The sign of x is ignored; x must be finite. A real32 is rounded from its
// own value. Subnormal values are exact even with denormals-are-zero set.
bool significant_digits(double x, int n, DecimalDigits& out);
bool significant_digits(float x, int n, DecimalDigits& out);

// |x| rounded to `places` digits after the decimal point, same rounding.
// The digits run from the first nonzero one to the last place; a value that
// rounds to zero gives count 0 and exponent 0. False, with nothing produced,
// when places is negative or more than max_generated_digits digits result.
bool fixed_digits(double x, int places, DecimalDigits& out);
bool fixed_digits(float x, int places, DecimalDigits& out);

}  // namespace textio
