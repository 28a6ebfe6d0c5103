// Output statements into memory: the record writers with a sink that
// appends each finished record to a growing byte array.
#include "textio/format/record_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "textio/format/record_writer.h"

namespace textio {
namespace {

// The same first record buffer as a unit's: the record length 132, one
// more, and one for the carriage control.
constexpr std::size_t first_record_capacity = 134;
constexpr int record_overflow = 66;

void* reallocate(void* block, std::size_t size) { return std::realloc(block, size); }

int append_record(void* context, const char* bytes, std::size_t count) {
    RecordBuffer& buffer = *static_cast<RecordBuffer*>(context);
    if (count > SIZE_MAX / 2 - buffer.size) return message_no_buffer_memory;
    if (buffer.size + count > buffer.capacity) {
        const std::size_t capacity = std::max(2 * buffer.capacity, buffer.size + count);
        char* grown = static_cast<char*>(std::realloc(buffer.bytes, capacity));
        if (grown == nullptr) return message_no_buffer_memory;
        buffer.bytes = grown;
        buffer.capacity = capacity;
    }
    if (count > 0) std::memcpy(buffer.bytes + buffer.size, bytes, count);
    buffer.size += count;
    return 0;
}

// Runs one statement; a failure drops whatever records it had appended.
template <typename Place>
int run_statement(RecordBuffer& buffer, StatementKind kind, Place place) {
    const std::size_t size_before = buffer.size;
    OutputState& out = buffer.out;
    int error = reserve_record(out, first_record_capacity);
    if (error == 0) {
        begin_output_statement(out, kind);
        error = place(out);
    }
    out.statement = StatementKind::none;
    if (error == 0) return 0;
    buffer.size = size_before;
    // The record writers report running out of memory for a record as 66.
    return error == record_overflow ? message_no_buffer_memory : error;
}

// The items with the last one marked, so that the statement ends there.
IoItem item_at(std::span<const IoItem> items, std::size_t n) {
    IoItem item = items[n];
    if (n + 1 == items.size()) item.last = true;
    return item;
}

}  // namespace

void open_record_buffer(RecordBuffer& buffer) {
    buffer = RecordBuffer{};
    buffer.out.reallocate = reallocate;
    buffer.out.sink = RecordSink{append_record, &buffer};
}

void release_record_buffer(RecordBuffer& buffer) {
    std::free(buffer.bytes);
    std::free(buffer.out.buffer);
    open_record_buffer(buffer);
}

int buffer_list_write(RecordBuffer& buffer, std::span<const IoItem> items) {
    buffer.out.sink.context = &buffer;
    return run_statement(buffer, StatementKind::list_directed, [&](OutputState& out) {
        for (std::size_t n = 0; n < items.size(); ++n) {
            const IoItem item = item_at(items, n);
            const int error = place_list_item(out, item);
            if (error != 0 || item.last) return error;
        }
        return 0;
    });
}

int buffer_formatted_write(RecordBuffer& buffer, FormatProgram format, std::span<const IoItem> items) {
    buffer.out.sink.context = &buffer;
    return run_statement(buffer, StatementKind::formatted, [&](OutputState& out) {
        out.format = format;
        bool finished = false;
        int error = run_format(out, true, &finished);
        for (std::size_t n = 0; error == 0 && !finished && n < items.size(); ++n) {
            error = place_formatted_item(out, item_at(items, n), &finished);
        }
        return error;
    });
}

}  // namespace textio
