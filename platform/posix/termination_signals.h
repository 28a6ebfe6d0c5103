// The signals whose default action ends the process without a report, and
// which the program still lets end it (after the record under way).
// SIGABRT is not among them: it is left to the system.
#pragma once

#include <signal.h>

namespace platform {

inline constexpr int termination_signal_numbers[] = {
    SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

inline void fill_termination_signals(sigset_t* set) {
    sigemptyset(set);
    for (int signal_number : termination_signal_numbers) sigaddset(set, signal_number);
}

// Installs the handler of these signals (begin_process).
void install_termination_handlers();

}  // namespace platform
