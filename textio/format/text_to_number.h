// Conversion of the text of a number to a 32-bit integer or to a real.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// Conversion statuses.
inline constexpr int conversion_done = 0;
inline constexpr int conversion_bad_character = 3;  // a character not allowed, or left over
inline constexpr int conversion_out_of_range = 8;

// Leading blanks, an optional sign, then decimal digits (blanks among them
// are skipped). No digits give 0. On status 3 or 8 the value is 0.
int text_to_int32(const char* text, std::size_t length, std::int32_t* value);

// Leading blanks and control bytes 0x09..0x0D, an optional sign, then a
// decimal mantissa with an optional exponent (a D, E or Q letter with an
// optional signed number, or a signed number alone), or INF, INFINITY, NAN,
// NAN(group). The exact decimal value is rounded to nearest, ties to even,
// with gradual underflow. width is 4 (value is a float) or 8 (a double); the
// value is written only on status 0.
int text_to_real(const char* text, std::size_t length, int width, void* value);

}  // namespace textio
