// Editing of one item into a field of a formatted record. Each editor writes
// exactly the field's width of characters at `field`.
#pragma once

#include <cstdint>
#include <string_view>

namespace textio {

// Aw: a text right-justified in w characters, or its first w characters.
void edit_aw(std::string_view text, std::int32_t w, char* field);

// Iw: the integer right-justified with "-" before its first digit when
// negative; w asterisks when it does not fit.
void edit_iw(std::int32_t value, std::int32_t w, char* field);

// Ew.d with scale factor 0: "0." (the "0" only when room is left), d digits
// and a two-digit exponent with its letter, or a three-digit one without it;
// NaN, Infinity and Inf for the special values; w asterisks when it does not
// fit. A real32 is rounded from its own value.
void edit_ew(double value, std::int32_t w, std::int32_t d, char* field);
void edit_ew(float value, std::int32_t w, std::int32_t d, char* field);

}  // namespace textio
