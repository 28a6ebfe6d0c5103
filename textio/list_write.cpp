// List-directed output statements on a unit.
#include <cstring>

#include "platform/record_path.h"
#include "textio/output.h"
#include "textio/record_output.h"
#include "textio/record_writer.h"
#include "textio/units.h"

namespace textio {

namespace {

// Records shaped ahead hold at most 63 bytes; longer ones go as they are.
constexpr std::size_t shaped_copy_capacity = 128;

}  // namespace

int put_list_item(Unit& unit, const IoItem& item) {
    const int error = place_list_item(unit.out, item);
    if (error != 0 || item.last) return end_output_statement(unit, error);
    return 0;
}

int start_list_write(std::int32_t number, const IoItem& first, bool error_return) {
    Unit* unit = nullptr;
    const int error = start_output_statement(number, StatementKind::list_directed, error_return, &unit);
    if (unit == nullptr) return error;
    return put_list_item(*unit, first);
}

RRC_RECORD_PATH int write_shaped_record(std::int32_t number, const char* bytes, std::size_t count, bool error_return) {
    // The record is whole already: it goes to the file as it stands, past
    // the record buffer, which the statement would only blank.
    Unit* unit = nullptr;
    const int error = take_output_unit(number, error_return, &unit);
    if (unit == nullptr) return error;
    // Handed to the system from a copy on this thread's stack. A shaped
    // record was written by another thread, and the system's copy of it
    // into the file was measured here at about four times its copy of the
    // same bytes from this thread's own memory (0.15 us more a record, a
    // millisecond over the largest run), also when the bytes had just been
    // read here; the copy on the stack costs a few nanoseconds.
    char own[shaped_copy_capacity];
    if (count <= sizeof own) {
        std::memcpy(own, bytes, count);
        bytes = own;
    }
    return end_statement(unit, put_record(*unit, bytes, count), error_return);
}

}  // namespace textio
