// Output statements whose records are appended to bytes in memory, with the
// same record writers, and so the same bytes, as on a unit: CR LF after each
// record, list-directed records 80 characters wide, one blank for an empty
// list-directed statement. Memory comes from the C library's allocator; no
// system call, no lock, no exception.
#pragma once

#include <cstddef>
#include <span>

#include "textio/format/format_program.h"
#include "textio/format/io_item.h"
#include "textio/format/messages.h"
#include "textio/format/output_record.h"

namespace textio {

// The records so far, and the record state of the statements.
struct RecordBuffer {
    char* bytes = nullptr;  // from malloc; release_record_buffer frees it
    std::size_t size = 0;
    std::size_t capacity = 0;
    OutputState out;
};

// An empty buffer: record width 80, CR LF terminators.
void open_record_buffer(RecordBuffer& buffer);
// Frees both the bytes and the record state; the buffer is empty again.
void release_record_buffer(RecordBuffer& buffer);

// One list-directed statement of the items (the item marked last ends it,
// or else the last one given). 0, or an error number: message_no_buffer_memory
// when memory ran out, the statements' only failure with the program's own
// items and formats (the records before the statement are kept whole).
int buffer_list_write(RecordBuffer& buffer, std::span<const IoItem> items);
// One formatted statement of the items under the format program, likewise.
int buffer_formatted_write(RecordBuffer& buffer, FormatProgram format, std::span<const IoItem> items);

}  // namespace textio
