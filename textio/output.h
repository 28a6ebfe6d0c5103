// Output statements: formatted (Part of the record writer driven by a format
// program) and list-directed.
#pragma once

#include <cstdint>

#include "textio/format_program.h"
#include "textio/io_item.h"
#include "textio/unit.h"

namespace textio {

// Begins a formatted output statement on the unit and runs the format program
// until it needs a second item (ending the statement when the item is last).
int start_formatted_write(std::int32_t unit, FormatProgram format, const IoItem& first,
                          bool error_return = false);
// Begins a list-directed output statement and places the first item.
int start_list_write(std::int32_t unit, const IoItem& first, bool error_return = false);
// The next item of the statement under way; the last item ends it.
int put_next_item(const IoItem& item);

}  // namespace textio
