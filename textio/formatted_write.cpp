// Formatted output statements on a unit.
#include "textio/output.h"
#include "textio/record_output.h"
#include "textio/format/record_writer.h"

namespace textio {

// Drives one output statement on a unit: start_formatted_write must come first, as it stores the
// format and runs it to its first data descriptor, and later items follow through
// put_formatted_item. An error or a finished record closes the statement.
int put_formatted_item(Unit& unit, const IoItem& item) {
    bool finished = false;
    const int error = place_formatted_item(unit.out, item, &finished);
    if (error != 0 || finished) return end_output_statement(unit, error);
    return 0;
}

int start_formatted_write(std::int32_t number, FormatProgram format, const IoItem& first,
                          bool error_return) {
    Unit* unit = nullptr;
    const int error = start_output_statement(number, StatementKind::formatted, error_return, &unit);
    if (unit == nullptr) return error;
    unit->out.format = format;
    bool finished = false;
    // The first item is still pending, so this run cannot finish the statement; nonzero is an
    // error.
    const int waiting = run_format(unit->out, true, &finished);
    if (waiting != 0) return end_output_statement(*unit, waiting);
    return put_formatted_item(*unit, first);
}

}  // namespace textio
