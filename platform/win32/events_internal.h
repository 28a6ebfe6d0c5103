// Between the start of the process and the console events.
#pragma once

namespace platform {

// Registers the control routine, which holds an event until
// install_console_event_handler gives it the program's handler.
void hold_console_events();

}  // namespace platform
