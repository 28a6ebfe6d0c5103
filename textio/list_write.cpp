// List-directed output statements on a unit.
#include "textio/output.h"
#include "textio/record_output.h"
#include "textio/format/record_writer.h"
#include "textio/units.h"

namespace textio {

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

int write_shaped_record(std::int32_t number, const char* bytes, std::size_t count, bool error_return) {
    // The record is whole already: it goes to the file as it stands, past
    // the record buffer, which the statement would only blank.
    Unit* unit = nullptr;
    const int error = take_output_unit(number, error_return, &unit);
    if (unit == nullptr) return error;
    return end_statement(unit, put_record(*unit, bytes, count), error_return);
}

}  // namespace textio
