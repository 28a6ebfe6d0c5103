// Placeholder until diagnostics land.
#include "textio/diagnostics.h"

#include <cstdlib>

#include "textio/units.h"

namespace textio {
// A normal end closes every unit first; both error reports leave at once through _Exit with their
// number as status.
void start_layer(int, char**) { prepare_unit_table(); }
int finish_layer() {
    close_all_units();
    return 0;
}
void unit_error(Unit&, int error) { std::_Exit(error); }
void report_diagnostic(int number, ...) { std::_Exit(number); }
void on_console_event(int) {}
}  // namespace textio
