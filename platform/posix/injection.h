// The fault-injection seam of the platform layer, compiled only into the
// platform_faulty library (RRC_FAULT_INJECTION defined). The shipped
// program's platform library has none of it: every use is inside
// #ifdef RRC_FAULT_INJECTION.
//
// Each hooked operation counts itself by kind and asks whether it is to
// fail; the seam answers from the RRC_FAULT environment variable, read once:
//
//     RRC_FAULT=<kind>:<n>[:transient|:persistent][:<error name>]
//
// fails the n-th operation (from 1) of that kind once (transient, the
// default) or it and every later one (persistent). Kinds: open, read, write,
// seek, set_end_of_file, close, allocation, thread (the start of the
// console event thread). The failure has the error code
// the system would give: EIO, except EMFILE for open; an error name (EIO,
// ENOSPC, EACCES, EMFILE, ENOENT) picks another. A failed allocation is a
// null pointer. Writes to standard error are neither counted nor failed:
// the diagnostic is what a test observes.
//
// RRC_FAULT_COUNT=<file> writes, when the process ends, one line per kind,
// "<kind> <count>", with the number of operations the run made.
#pragma once

#ifdef RRC_FAULT_INJECTION

namespace platform::injection {

enum class Operation { open, read, write, seek, set_end_of_file, close, allocation, thread };

// Counts one operation; the error code it is to fail with, or 0.
int fails(Operation operation);

// The end of the process: writes the counts when asked to (and, under the
// leak sanitizer, checks for leaks, which a plain _exit would skip).
void before_exit();

}  // namespace platform::injection

#endif
