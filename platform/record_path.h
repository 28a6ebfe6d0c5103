// RRC_RECORD_PATH marks a function on the path of every record (GCC puts
// "hot" functions in a section of their own, which the linker gathers).
// Nothing but their place changes. Measured side by side on the largest
// run, gathering the record path of four layers gained nothing beyond the
// noise, so the layers above platform no longer use it; what is left marks
// the termination gate, inside platform alone.
#pragma once

#if defined(__GNUC__)
#define RRC_RECORD_PATH __attribute__((hot))
#else
#define RRC_RECORD_PATH
#endif
