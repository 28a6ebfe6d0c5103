// The record buffer of an output statement: growing it, placing bytes and
// handing finished records to the sink.
#include "textio/format/record_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "textio/format/messages.h"

namespace textio {
namespace {

void begin_blank_record(OutputState& out, std::size_t used) {
    if (out.buffer != nullptr) std::memset(out.buffer, ' ', std::min(used, out.capacity));
    out.position = 0;
    out.high_water = 0;
    out.fresh_record = true;
    out.last_item = LastItemKind::none;
}

}  // namespace

void begin_output_statement(OutputState& out, StatementKind kind) {
    begin_blank_record(out, out.capacity);
    out.suppress_terminator = false;
    out.statement = kind;
    out.next_entry = 0;
    out.reversion_point = 0;
    out.repeat_left = 0;
}

int reserve_record(OutputState& out, std::size_t end) {
    if (end <= out.capacity) return 0;
    const std::size_t shortfall = end - out.capacity;
    const std::size_t growth = std::max({shortfall, std::size_t{512}, out.capacity / 8});
    if (growth > SIZE_MAX - out.capacity) return message_record_overflow;
    const std::size_t capacity = out.capacity + growth;
    char* buffer = static_cast<char*>(out.reallocate(out.buffer, capacity));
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

int emit_record(OutputState& out) {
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
    const int error = out.sink.put(out.sink.context, out.buffer, count);
    begin_blank_record(out, count);
    return error;
}

}  // namespace textio
