// Output statements: taking the unit, the record buffer, emitting records.
#include "textio/record_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "textio/output.h"
#include "textio/record_writer.h"
#include "textio/units.h"

namespace textio {
namespace {

// One thread runs every statement, and statements do not nest: the unit of
// the statement under way is the layer's single current output unit.
Unit* statement_unit = nullptr;

constexpr int error_open_failure = 30;
constexpr int error_read_only = 47;
constexpr int error_no_buffer_memory = 98;
// Items handed over with no output statement under way.
constexpr int error_no_statement = 40;

// The unit's sink: each finished record is one write to its file.
int put_unit_record(void* unit, const char* bytes, std::size_t count) {
    return put_record(*static_cast<Unit*>(unit), bytes, count);
}

}  // namespace

int start_output_statement(std::int32_t number, StatementKind kind, bool error_return, Unit** unit) {
    *unit = nullptr;
    Unit* taken = nullptr;
    const int error = acquire_unit(number, &taken);
    if (error != 0) return end_statement(taken, error, error_return);
    // No unit to write to (the table reports this as an error of its own).
    if (taken == nullptr) return end_statement(nullptr, error_open_failure, error_return);
    OutputState& out = taken->out;
    out.error_return = error_return;
    if (taken->read_only) return end_statement(taken, error_read_only, error_return);
    if (out.buffer == nullptr) {
        out.buffer = static_cast<char*>(platform::allocate(initial_record_capacity));
        if (out.buffer == nullptr) return end_statement(taken, error_no_buffer_memory, error_return);
        out.capacity = initial_record_capacity;
    }
    out.reallocate = platform::reallocate;
    out.sink = RecordSink{put_unit_record, taken};
    begin_output_statement(out, kind);
    statement_unit = taken;
    *unit = taken;
    return 0;
}

int end_output_statement(Unit& unit, int error) {
    unit.out.statement = StatementKind::none;
    statement_unit = nullptr;
    return end_statement(&unit, error, unit.out.error_return);
}

Unit* output_statement_unit() { return statement_unit; }

int put_next_item(const IoItem& item) {
    Unit* unit = statement_unit;
    if (unit == nullptr) return error_no_statement;
    switch (unit->out.statement) {
        case StatementKind::formatted:
            return put_formatted_item(*unit, item);
        case StatementKind::list_directed:
            return put_list_item(*unit, item);
        case StatementKind::none:
            break;
    }
    return error_no_statement;
}

}  // namespace textio
