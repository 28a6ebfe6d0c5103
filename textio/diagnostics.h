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

// Reports message `number` of the table (messages.h), its text filled with the
// arguments (printf rules); a severe message ends the process.
void report_diagnostic(int number, ...);

// The severe message that reports a processor exception of this kind.
int exception_message(platform::ExceptionKind kind);

// The console control handler: 0 control-C, 1 control-BREAK, 2 window-CLOSE.
// Reports the event and ends the process with its number as status; once
// the end of the run has begun (the normal end, a severe report) it returns
// and leaves the end to that.
void on_console_event(int event);

// A read of the console input unit failed or found the end of its input.
// When a control event has been raised meanwhile (or, for a terminal that
// went away, comes within a short grace period), the read's failure is the
// event's doing: this waits for the event's handler to end the process, so
// that the event is what the run reports. Returns at once otherwise.
void give_way_to_console_event(const Unit& unit);

}  // namespace textio
