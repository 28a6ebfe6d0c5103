// What the end of the process owes the outputs still open, shared by the
// outputs, the end through exit_process and the end by a terminating signal.
#pragma once

namespace platform {

// Removes each temporary file still open, or renames it into place where
// keep_output_when_ended said so. Async-signal-safe: system calls on fixed
// storage only, and each file is settled once however many ends run it.
void settle_open_outputs();

// Whether descriptor 0, 1 or 2 was missing when the process began
// (begin_process put the null device there).
bool standard_descriptor_missing(int fd);

}  // namespace platform
