// The fixed-width number fields of list-directed output.
#pragma once

#include <cstdint>

namespace textio {

inline constexpr int real64_field_width = 24;  // 15 digits, 3 exponent digits
inline constexpr int real32_field_width = 15;  // 7 digits, 2 exponent digits
inline constexpr int int32_field_width = 12;

// Renders the value into exactly its kind's field width at `field`: fixed form
// (d significant digits, then e + 2 blanks) for a rounded magnitude from 0.1
// to below ten to the power d, else exponent form with d + 1 digits; zero,
// NaN and Infinity in their own forms. A real32 is rounded from its own value.
void render_list_real64(double value, char* field);
void render_list_real32(float value, char* field);
// An integer right-justified in int32_field_width characters.
void render_list_int32(std::int32_t value, char* field);

}  // namespace textio
