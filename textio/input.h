// Console input: records, the A70 text field and list-directed numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/unit.h"

namespace textio {

// Reads the next record of the console input unit. 0, 24, 38, 39 or 98.
int read_record(Unit& unit);

// One formatted READ with a single Aw descriptor into a text variable.
int read_text_field(std::int32_t unit, char* variable, std::size_t length, std::size_t width,
                    bool error_return = false);

enum class NumberKind { real32, int32 };

// One list-directed READ of one item. The variable (a float or an
// std::int32_t) is written only when a value is found and converted.
int read_list_value(std::int32_t unit, NumberKind kind, void* variable, bool error_return = false);

}  // namespace textio
