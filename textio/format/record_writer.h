// The record writers apart from any unit: list-directed and formatted
// statements shape their records in an OutputState and hand each finished
// record, terminator included, to the state's sink. The unit runtime
// (output.h) and the byte buffer (record_buffer.h) both write through here,
// so a record's bytes do not depend on where it goes.
#pragma once

#include <cstddef>

#include "textio/format/format_program.h"
#include "textio/format/io_item.h"
#include "textio/format/output_record.h"

namespace textio {

// Begins a statement of this kind: a first, blank record, the terminator
// not suppressed, the format program (if any) at its start.
void begin_output_statement(OutputState& out, StatementKind kind);

// Makes the record buffer at least `end` bytes long, growing it by the
// larger of the shortfall, 512 bytes and one eighth of its length; the new
// bytes are blanks. 0 or 66.
int reserve_record(OutputState& out, std::size_t end);

// Moves the record position count characters on (the caller has written
// them after reserve_record); the high-water mark follows.
void advance_record(OutputState& out, std::size_t count);

// Copies the bytes at the record position and moves past them. 0 or 66.
int place_in_record(OutputState& out, const char* bytes, std::size_t count);

// Ends the record being built: hands it with its terminator (unless
// suppressed) to the sink and begins a new, blank record. The sink's error.
int emit_record(OutputState& out);

// List-directed: places the item in the statement's records (a new record
// when it does not fit the line width); the last item ends the statement's
// last record (one blank when it is empty). 0 or an error number.
int place_list_item(OutputState& out, const IoItem& item);

// Formatted: runs the statement's format program from where it stopped.
// With items left, it stops at the next data edit descriptor; with none
// left, it ends the record there or at the end of the program (*finished).
int run_format(OutputState& out, bool items_left, bool* finished);
// Edits the item at the data edit descriptor that waits for it, then runs
// the program on (*finished once the last item's record is out).
int place_formatted_item(OutputState& out, const IoItem& item, bool* finished);

}  // namespace textio
