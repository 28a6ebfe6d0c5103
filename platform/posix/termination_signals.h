// The signals whose default action ends the process without a report, and
// which the program still lets end it (after the record under way).
// SIGABRT is not among them: it is left to the system.
#pragma once

#include <pthread.h>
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

// Starts a thread as pthread_create does, but with these signals blocked,
// which it keeps all its life: the program's thread alone takes them. A
// thread starts with its creator's signal mask, so the creator blocks them
// for the call; the kernel then hands a signal sent to the process to the
// program's thread, which lasts until the process ends. A thread that has
// just begun or is ending is no place to end the process from: the C
// library and the sanitizers' runtimes have set it up only in part there
// (AddressSanitizer, for one, does not yet or no longer know its stack, and
// warns when the handler ends the process on it).
int create_thread_without_termination(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                                      void* argument);

}  // namespace platform
