// Aw, Iw and Ew.d editing.
#include "textio/format/edit_fields.h"

#include <charconv>
#include <cstring>

#include "textio/format/digit_generator.h"
#include "textio/format/real_bits.h"

namespace textio {
namespace {

void fill(char* field, std::int32_t w, char c) {
    if (w > 0) std::memset(field, c, static_cast<std::size_t>(w));
}

// The text right-justified in w characters (the caller checked that it fits).
void right_justify(const char* text, std::int32_t length, std::int32_t w, char* field) {
    fill(field, w - length, ' ');
    std::memcpy(field + (w - length), text, static_cast<std::size_t>(length));
}

template <typename Real>
void edit_exponent_form(Real value, std::int32_t w, std::int32_t d, char* field) {
    const bool negative = sign_bit(value);
    const RealClass kind = classify_real(value);
    if (kind == RealClass::nan) {
        if (w >= 3) {
            right_justify("NaN", 3, w, field);
        } else {
            fill(field, w, '*');
        }
        return;
    }
    if (kind == RealClass::infinity) {
        const char* text = negative ? "-Infinity" : "Infinity";
        const std::int32_t length = negative ? 9 : 8;
        if (w >= length) {
            right_justify(text, length, w, field);
        } else if (w >= length - 5) {
            right_justify(text, length - 5, w, field);  // "Inf" with its sign
        } else {
            fill(field, w, '*');
        }
        return;
    }
    DecimalDigits digits;
    if (!significant_digits(value, d, digits)) {
        fill(field, w, '*');
        return;
    }
    const bool minus = negative && kind != RealClass::zero;  // -0.0 prints as zero
    const int exponent = digits.exponent;
    const int magnitude = exponent < 0 ? -exponent : exponent;
    // point, d digits and the four-character exponent part, and the sign
    const std::int32_t needed = d + 5 + (minus ? 1 : 0);
    if (needed > w || magnitude > 999) {
        fill(field, w, '*');
        return;
    }
    char text[max_generated_digits + 8];
    int length = 0;
    if (minus) text[length++] = '-';
    if (w > needed) text[length++] = '0';
    text[length++] = '.';
    std::memcpy(text + length, digits.digits, static_cast<std::size_t>(d));
    length += d;
    if (magnitude <= 99) text[length++] = 'E';
    text[length++] = exponent < 0 ? '-' : '+';
    if (magnitude > 99) text[length++] = static_cast<char>('0' + magnitude / 100);
    text[length++] = static_cast<char>('0' + magnitude / 10 % 10);
    text[length++] = static_cast<char>('0' + magnitude % 10);
    right_justify(text, length, w, field);
}

}  // namespace

void edit_aw(std::string_view text, std::int32_t w, char* field) {
    if (w <= 0) return;
    const auto width = static_cast<std::size_t>(w);
    if (width > text.size()) {
        const std::size_t blanks = width - text.size();
        std::memset(field, ' ', blanks);
        std::memcpy(field + blanks, text.data(), text.size());
    } else {
        std::memcpy(field, text.data(), width);
    }
}

void edit_iw(std::int32_t value, std::int32_t w, char* field) {
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic, so that INT32_MIN does not overflow.
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char text[12];
    char* p = text;
    if (negative) *p++ = '-';
    p = std::to_chars(p, text + sizeof text, magnitude).ptr;
    const auto length = static_cast<std::int32_t>(p - text);
    if (length > w) {
        fill(field, w, '*');
    } else {
        right_justify(text, length, w, field);
    }
}

void edit_ew(double value, std::int32_t w, std::int32_t d, char* field) {
    edit_exponent_form(value, w, d, field);
}
void edit_ew(float value, std::int32_t w, std::int32_t d, char* field) {
    edit_exponent_form(value, w, d, field);
}

}  // namespace textio
