// The very first act of the process, before any library's initialiser: the
// signals the program reports (the console control events, the fault
// signals another process sends) are held back from here on, pending until
// their handlers are installed. Apart from platform.h so that the process
// entry can reach it from the executable's .preinit_array, where nothing
// of the C++ runtime is set up yet.
#pragma once

namespace platform {

// Only system calls, no memory, no lock. begin_process calls it again.
void hold_start_signals();

}  // namespace platform
