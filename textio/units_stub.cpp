// Placeholder until the unit table lands.
#include "textio/units.h"

namespace textio {
// Keeps no units and no state: lookups give null, while opening, writing and closing have no
// effect.
void prepare_unit_table() {}
// The result is 0 although the unit is null, so the status alone does not prove there is one.
int acquire_unit(std::int32_t, Unit** unit) { *unit = nullptr; return 0; }
void release_unit(Unit*) {}
Unit* find_unit(std::int32_t) { return nullptr; }
// Hands back the error it was given, so an earlier failure is not lost.
int end_statement(Unit*, int error, bool) { return error; }
int open_unit(std::int32_t, const char*, std::size_t, OpenStatus, bool) { return 0; }
int put_record(Unit&, const char*, std::size_t) { return 0; }
void close_all_units() {}
void discard_unit(Unit*) {}
void connect_console_input_to(platform::Handle) {}
}  // namespace textio
