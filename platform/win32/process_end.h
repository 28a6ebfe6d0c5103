// What the end of the process owes the outputs still open, shared by the
// outputs and the end through exit_process (a console event's handler ends
// the process so).
#pragma once

namespace platform {

// Removes each temporary file still open, or moves it into place where
// keep_output_when_ended said so. Takes no lock and no heap memory.
void settle_open_outputs();

// Around a step that the end of the process must not cut (a write and what
// records its outcome, the renames of a set of files): exit_process waits
// for it as for a write under way. Not for the thread that ends the process.
void enter_uncut_step();
void leave_uncut_step();

}  // namespace platform
