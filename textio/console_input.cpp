// Records of the console input unit, and the formatted READ of one text
// field with an Aw descriptor.
//
// A record is the bytes up to a line feed, a CR before it dropped. Bytes
// read beyond the record are kept as surplus for the next record, except
// from a disk file, whose position is moved back over them so that after
// each READ the file stands right behind the record. Pipes and other
// devices that cannot seek are read one byte at a time for the same reason.
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"
#include "textio/input.h"
#include "textio/format/messages.h"
#include "textio/units.h"

namespace textio {
namespace {

constexpr std::size_t initial_capacity = 4096;
constexpr std::size_t disk_block = 4096;  // one read of a redirected disk file
constexpr char line_feed = '\n';
constexpr char carriage_return = '\r';
constexpr char control_z = 0x1A;

int allocate_buffer(InputState& in) {
    if (in.buffer != nullptr) return 0;
    in.buffer = static_cast<char*>(platform::allocate(initial_capacity));
    if (in.buffer == nullptr) return message_no_buffer_memory;
    in.capacity = initial_capacity;
    return 0;
}

int double_buffer(InputState& in) {
    std::size_t capacity = in.capacity * 2;
    if (capacity < in.capacity) return message_no_buffer_memory;
    char* buffer = static_cast<char*>(platform::reallocate(in.buffer, capacity));
    if (buffer == nullptr) return message_no_buffer_memory;
    in.buffer = buffer;
    in.capacity = capacity;
    return 0;
}

// The error that a failed read of the handle stops the statement with.
int read_failure(Unit& unit, const platform::ReadResult& result) {
    give_way_to_console_event(unit);
    switch (result.status) {
        case platform::ReadStatus::end_of_file:
        case platform::ReadStatus::broken_pipe:
            return message_end_of_file;
        case platform::ReadStatus::aborted:
            // Control-C interrupted the read; its handler ends the process.
            platform::yield_processor();
            return message_read_error;
        default:
            unit.system_error = result.system_error;
            return message_read_error;
    }
}

// Writes the line feed that a console record written without its end
// still owes, so that the user types on a fresh line.
int settle_pending_line_end(Unit& unit) {
    ConsoleNode* node = unit.node;
    if (node == nullptr || !node->pending_line_end) return 0;
    Unit* output = node->pending_unit;
    node->pending_line_end = false;
    node->pending_unit = nullptr;
    if (output != nullptr && platform::write(output->handle, &line_feed, 1) != 0) return message_write_error;
    return 0;
}

// The record is buffer[start, line_feed_at). Drops the CR (or, when all
// are to go, every CR) at its end and counts it.
int finish_record(InputState& in, std::size_t start, std::size_t line_feed_at) {
    std::size_t end = line_feed_at;
    if (end > start && in.buffer[end - 1] == carriage_return) {
        --end;
        if (in.strip_all_cr) {
            while (end > start && in.buffer[end - 1] == carriage_return) --end;
        }
    }
    ++in.record_count;
    in.record_start = start;
    in.record_end = end;
    if (end - start == 1 && in.buffer[start] == control_z) {
        in.position = end;
        return message_end_of_file;
    }
    in.position = start;
    return 0;
}

// Keeps the bytes of an unfinished line as surplus when a read fails.
void keep_unfinished_line(InputState& in, std::size_t filled) {
    in.surplus_start = 0;
    in.surplus_count = filled;
    in.record_start = in.record_end = in.position = 0;
}

}  // namespace

int read_record(Unit& unit) {
    InputState& in = unit.in;
    if (int error = settle_pending_line_end(unit)) return error;

    // A record already among the surplus bytes?
    if (in.surplus_count > 0) {
        char* surplus = in.buffer + in.surplus_start;
        char* found = static_cast<char*>(std::memchr(surplus, line_feed, in.surplus_count));
        if (found != nullptr) {
            std::size_t start = in.surplus_start;
            std::size_t line_feed_at = static_cast<std::size_t>(found - in.buffer);
            in.surplus_count -= line_feed_at + 1 - start;
            in.surplus_start = line_feed_at + 1;
            return finish_record(in, start, line_feed_at);
        }
    }

    if (int error = allocate_buffer(in)) return error;
    // The unfinished line goes to the start of the buffer; reads go behind it.
    if (in.surplus_count > 0 && in.surplus_start > 0)
        std::memmove(in.buffer, in.buffer + in.surplus_start, in.surplus_count);
    std::size_t filled = in.surplus_count;
    std::size_t searched = filled;  // the moved bytes hold no line feed
    in.surplus_start = 0;
    in.surplus_count = 0;

    const bool byte_per_read = unit.handle_kind == platform::HandleKind::pipe;
    const bool disk_file = unit.handle_kind == platform::HandleKind::disk_file;
    for (;;) {
        if (filled == in.capacity) {
            if (int error = double_buffer(in)) {
                keep_unfinished_line(in, filled);
                return error;
            }
        }
        std::size_t asked = byte_per_read ? 1 : in.capacity - filled;
        if (disk_file && asked > disk_block) asked = disk_block;
        platform::ReadResult result = platform::read(unit.handle, in.buffer + filled, asked);
        if (result.status != platform::ReadStatus::ok) {
            keep_unfinished_line(in, filled);
            return read_failure(unit, result);
        }
        std::size_t read_end = filled + result.count;  // bytes that came from the handle
        if (result.count == 0) {
            // End of input. A line already begun ends here (its bytes may
            // have filled the buffer exactly); otherwise the input is over.
            if (filled == 0) {
                keep_unfinished_line(in, filled);
                give_way_to_console_event(unit);
                return message_end_of_file;
            }
            in.buffer[filled++] = line_feed;  // filled < capacity: a read was asked
        } else {
            filled = read_end;
            // The last line of the input needs no line end of its own.
            if (result.count < asked && in.buffer[filled - 1] != line_feed) in.buffer[filled++] = line_feed;
        }

        char* found = static_cast<char*>(std::memchr(in.buffer + searched, line_feed, filled - searched));
        if (found == nullptr) {
            searched = filled;
            continue;
        }
        std::size_t line_feed_at = static_cast<std::size_t>(found - in.buffer);
        std::size_t beyond = filled - (line_feed_at + 1);
        if (beyond > 0) {
            std::size_t from_handle = read_end > line_feed_at + 1 ? read_end - (line_feed_at + 1) : 0;
            bool given_back = disk_file && (from_handle == 0 ||
                               platform::seek_relative(unit.handle, -static_cast<std::int64_t>(from_handle)) == 0);
            if (!given_back) {
                in.surplus_start = line_feed_at + 1;
                in.surplus_count = beyond;
            }
        }
        return finish_record(in, 0, line_feed_at);
    }
}

int read_text_field(std::int32_t number, char* variable, std::size_t length, std::size_t width,
                    bool error_return) {
    Unit* unit = nullptr;
    int error = acquire_unit(number, &unit);
    if (error != 0 || unit == nullptr) return end_statement(unit, error, error_return);
    InputState& in = unit->in;
    in.strip_all_cr = false;
    error = read_record(*unit);
    if (error != 0) return end_statement(unit, error, error_return);

    std::size_t available = in.record_end - in.position;
    std::size_t taken = available < width ? available : width;
    const char* field = in.buffer + in.position;
    char* completed = nullptr;
    if (taken < width) {
        // A short record is completed with blanks.
        completed = static_cast<char*>(platform::allocate(width));
        if (completed == nullptr) return end_statement(unit, message_no_memory, error_return);
        std::memcpy(completed, field, taken);
        std::memset(completed + taken, ' ', width - taken);
        field = completed;
    }
    // A field wider than the variable gives its rightmost characters; a
    // narrower one is blank-padded on the right.
    if (width >= length) {
        std::memcpy(variable, field + (width - length), length);
    } else {
        std::memcpy(variable, field, width);
        std::memset(variable + width, ' ', length - width);
    }
    platform::release(completed);
    in.position += taken;
    return end_statement(unit, 0, error_return);
}

}  // namespace textio
