// Output statements: taking the unit, the record buffer, emitting records.
#include "textio/record_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "textio/messages.h"
#include "textio/output.h"
#include "textio/units.h"

namespace textio {
namespace {

// One thread runs every statement, and statements do not nest: the unit of
// the statement under way is the layer's single current output unit.
Unit* statement_unit = nullptr;


void begin_blank_record(OutputState& out, std::size_t used) {
    std::memset(out.buffer, ' ', std::min(used, out.capacity));
    out.position = 0;
    out.high_water = 0;
    out.fresh_record = true;
    out.last_item = LastItemKind::none;
}

}  // namespace

int start_output_statement(std::int32_t number, StatementKind kind, bool error_return, Unit** unit) {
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
    begin_blank_record(out, out.capacity);
    out.suppress_terminator = false;
    out.statement = kind;
    out.next_entry = 0;
    out.reversion_point = 0;
    out.repeat_left = 0;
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

int reserve_record(OutputState& out, std::size_t end) {
    if (end <= out.capacity) return 0;
    const std::size_t shortfall = end - out.capacity;
    const std::size_t growth = std::max({shortfall, std::size_t{512}, out.capacity / 8});
    if (growth > SIZE_MAX - out.capacity) return message_record_overflow;
    const std::size_t capacity = out.capacity + growth;
    char* buffer = static_cast<char*>(platform::reallocate(out.buffer, capacity));
    if (buffer == nullptr) return message_record_overflow;
    std::memset(buffer + out.capacity, ' ', growth);
    out.buffer = buffer;
    out.capacity = capacity;
    return 0;
}

void advance_record(OutputState& out, std::size_t count) {
    out.position += count;
    out.high_water = std::max(out.high_water, out.position);
}

int place_in_record(OutputState& out, const char* bytes, std::size_t count) {
    if (count > SIZE_MAX - out.position) return message_record_overflow;
    const int error = reserve_record(out, out.position + count);
    if (error != 0) return error;
    if (count > 0) std::memcpy(out.buffer + out.position, bytes, count);
    advance_record(out, count);
    return 0;
}

int emit_record(Unit& unit) {
    OutputState& out = unit.out;
    // Positions only move forward, so the record ends at the high-water mark
    // (formatted) which is also the record position (list-directed).
    const std::size_t length = std::max(out.position, out.high_water);
    std::size_t count = length;
    if (!out.suppress_terminator) {
        const auto terminator = static_cast<std::size_t>(out.terminator_length);
        const int error = reserve_record(out, length + terminator);
        if (error != 0) return error;
        std::memcpy(out.buffer + length, out.terminator, terminator);
        count += terminator;
    }
    out.suppress_terminator = false;
    const int error = put_record(unit, out.buffer, count);
    begin_blank_record(out, count);
    return error;
}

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
