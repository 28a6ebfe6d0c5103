// Output statements: formatted (Part of the record writer driven by a format
// program) and list-directed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/format/format_program.h"
#include "textio/format/io_item.h"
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

// A list-directed statement whose one record the record writers shaped
// beforehand (count bytes, terminator included): the unit is taken and the
// statement ended as for start_list_write, and the record is handed to the
// unit in one write, so the unit sees the same statement, the same write
// and the same errors as when the items are handed over here.
int write_shaped_record(std::int32_t unit, const char* bytes, std::size_t count, bool error_return = false);

}  // namespace textio
