// What the end of the process owes the outputs still open, shared by the
// outputs and the end through exit_process (a console event's handler ends
// the process so).
#pragma once

namespace platform {

// Removes each temporary file still open, or moves it into place where
// keep_output_when_ended said so. Takes no lock and no heap memory.
void settle_open_outputs();

}  // namespace platform
