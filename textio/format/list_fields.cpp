// List-directed rendering of numbers.
#include "textio/format/list_fields.h"

#include <cstring>

#include "textio/format/digit_generator.h"
#include "textio/format/edit_fields.h"
#include "textio/format/real_bits.h"

namespace textio {
namespace {

struct NumberField {
    int width;   // W
    int digits;  // d
    int exponent_digits;  // e
};
constexpr NumberField real64_field{real64_field_width, 15, 3};
constexpr NumberField real32_field{real32_field_width, 7, 2};

// The text left-justified after one blank, blanks up to the width.
void after_one_blank(const char* text, int length, int width, char* field) {
    std::memset(field, ' ', static_cast<std::size_t>(width));
    std::memcpy(field + 1, text, static_cast<std::size_t>(length));
}

void right_justify(const char* text, int length, int width, char* field) {
    std::memset(field, ' ', static_cast<std::size_t>(width - length));
    std::memcpy(field + (width - length), text, static_cast<std::size_t>(length));
}

// Appends the sign and |power| in exactly `count` digits; false when it needs more.
bool append_exponent(int power, int count, char* text, int* length) {
    text[(*length)++] = power < 0 ? '-' : '+';
    int magnitude = power < 0 ? -power : power;
    for (int i = count - 1; i >= 0; --i) {
        text[*length + i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    *length += count;
    return magnitude == 0;
}

template <typename Real>
void render(Real value, const NumberField& f, char* field) {
    const bool negative = sign_bit(value);
    const RealClass kind = classify_real(value);
    char text[max_generated_digits + 8];
    int length = 0;
    if (kind == RealClass::nan) {
        after_one_blank("NaN", 3, f.width, field);
        return;
    }
    if (kind == RealClass::infinity) {
        after_one_blank(negative ? "-Infinity" : "Infinity", negative ? 9 : 8, f.width, field);
        return;
    }
    if (kind == RealClass::zero) {  // either sign: no sign is shown
        text[length++] = '0';
        text[length++] = '.';
        std::memset(text + length, '0', static_cast<std::size_t>(f.digits));
        length += f.digits;
        text[length++] = 'E';
        append_exponent(0, f.exponent_digits, text, &length);
        right_justify(text, length, f.width, field);
        return;
    }
    DecimalDigits digits;
    significant_digits(value, f.digits, digits);
    if (negative) text[length++] = '-';
    if (digits.exponent >= 0 && digits.exponent <= f.digits) {
        // Fixed form: E integer digits (or "0"), the point, d - E more digits,
        // right-justified before e + 2 blanks.
        const int integer_digits = digits.exponent;
        if (integer_digits == 0) {
            text[length++] = '0';
        } else {
            std::memcpy(text + length, digits.digits, static_cast<std::size_t>(integer_digits));
            length += integer_digits;
        }
        text[length++] = '.';
        std::memcpy(text + length, digits.digits + integer_digits,
                    static_cast<std::size_t>(f.digits - integer_digits));
        length += f.digits - integer_digits;
        const int fixed_part = f.width - (f.exponent_digits + 2);
        right_justify(text, length, fixed_part, field);
        std::memset(field + fixed_part, ' ', static_cast<std::size_t>(f.exponent_digits + 2));
        return;
    }
    // Exponent form: one digit before the point and d after it, from d + 1
    // significant digits.
    significant_digits(value, f.digits + 1, digits);
    text[length++] = digits.digits[0];
    text[length++] = '.';
    std::memcpy(text + length, digits.digits + 1, static_cast<std::size_t>(f.digits));
    length += f.digits;
    text[length++] = 'E';
    if (!append_exponent(digits.exponent - 1, f.exponent_digits, text, &length)) {
        std::memset(field, '*', static_cast<std::size_t>(f.width));
        return;
    }
    right_justify(text, length, f.width, field);
}

}  // namespace

void render_list_real64(double value, char* field) { render(value, real64_field, field); }
void render_list_real32(float value, char* field) { render(value, real32_field, field); }
void render_list_int32(std::int32_t value, char* field) {
    edit_iw(value, int32_field_width, field);
}

}  // namespace textio
