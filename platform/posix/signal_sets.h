// The signals that stand for the console control events and for processor
// faults, shared by the start of the process, the event thread and the fault
// handler.
#pragma once

#include <signal.h>

namespace platform {

// Interrupt (control-C), quit (control-BREAK) and hang-up (window-CLOSE).
inline void fill_event_signals(sigset_t* set) {
    sigemptyset(set);
    sigaddset(set, SIGINT);
    sigaddset(set, SIGQUIT);
    sigaddset(set, SIGHUP);
}

inline void fill_fault_signals(sigset_t* set) {
    sigemptyset(set);
    sigaddset(set, SIGSEGV);
    sigaddset(set, SIGBUS);
    sigaddset(set, SIGILL);
    sigaddset(set, SIGFPE);
}

}  // namespace platform
