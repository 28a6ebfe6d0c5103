// Output statements: taking the unit, the record buffer, emitting records.
#include "textio/record_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "textio/format/messages.h"
#include "textio/output.h"
#include "textio/format/record_writer.h"
#include "textio/units.h"

namespace textio {
namespace {

// One thread runs every statement, and statements do not nest: the unit of
// the statement under way is the layer's single current output unit.
Unit* statement_unit = nullptr;

// The unit's sink: each finished record is one write to its file.
int put_unit_record(void* unit, const char* bytes, std::size_t count) {
    return put_record(*static_cast<Unit*>(unit), bytes, count);
}

}  // namespace

int take_output_unit(std::int32_t number, bool error_return, Unit** unit) {
    *unit = nullptr;
    Unit* taken = nullptr;
    const int error = acquire_unit(number, &taken);
    if (error != 0) return end_statement(taken, error, error_return);
    // No unit to write to (the table reports this as an error of its own).
    if (taken == nullptr) return end_statement(nullptr, message_open_failure, error_return);
    OutputState& out = taken->out;
    out.error_return = error_return;
    if (taken->read_only) return end_statement(taken, message_read_only, error_return);
    if (out.buffer == nullptr) {
        out.buffer = static_cast<char*>(platform::allocate(initial_record_capacity));
        if (out.buffer == nullptr) return end_statement(taken, message_no_buffer_memory, error_return);
        out.capacity = initial_record_capacity;
    }
    *unit = taken;
    return 0;
}

int start_output_statement(std::int32_t number, StatementKind kind, bool error_return, Unit** unit) {
    const int error = take_output_unit(number, error_return, unit);
    if (*unit == nullptr) return error;
    OutputState& out = (*unit)->out;
    out.reallocate = platform::reallocate;
    out.sink = RecordSink{put_unit_record, *unit};
    begin_output_statement(out, kind);
    statement_unit = *unit;
    return 0;
}

int end_output_statement(Unit& unit, int error) {
    unit.out.statement = StatementKind::none;
    statement_unit = nullptr;
    return end_statement(&unit, error, unit.out.error_return);
}

Unit* output_statement_unit() { return statement_unit; }

// Items handed over with no output statement under way are reported as a
// recursive I/O operation.
int put_next_item(const IoItem& item) {
    Unit* unit = statement_unit;
    if (unit == nullptr) return message_recursive_io;
    switch (unit->out.statement) {
        case StatementKind::formatted:
            return put_formatted_item(*unit, item);
        case StatementKind::list_directed:
            return put_list_item(*unit, item);
        case StatementKind::none:
            break;
    }
    return message_recursive_io;
}

}  // namespace textio
