// Diagnostics, the end of the process, console events and processor faults.
#pragma once

#include <cstdint>

#include "textio/unit.h"

namespace textio {

void start_layer(int argc, char** argv);
// Closes every unit; the exit status of a normal run, 0.
int finish_layer();

// Reports an error against a unit; a severe error ends the process.
void unit_error(Unit& unit, int error);

// Reports catalogue message `number`, its template filled with the
// arguments (printf rules); a severe message ends the process.
void report_diagnostic(int number, ...);

// The console control handler: 0 control-C, 1 control-BREAK, 2 window-CLOSE.
void on_console_event(int event);

}  // namespace textio
