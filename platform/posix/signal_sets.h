// The signals the layer handles, as sets: those that stand for the console
// control events, the processor faults, and the terminating signals that
// the record gate holds off; shared by the start of the process, the event
// thread, the fault handler and the record gate.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// Interrupt (control-C), quit (control-BREAK) and hang-up (window-CLOSE).
inline constexpr int event_signal_numbers[] = {SIGINT, SIGQUIT, SIGHUP};
inline constexpr int fault_signal_numbers[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
// The signals whose default action ends the process without a report, and
// which the program still lets end it (after the record under way).
// SIGABRT is not among them: it is left to the system.
inline constexpr int termination_signal_numbers[] = {
    SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

template <std::size_t count>
void fill_signal_set(sigset_t* set, const int (&signal_numbers)[count]) {
    sigemptyset(set);
    for (int signal_number : signal_numbers) sigaddset(set, signal_number);
}

// The signals held back at the start, as the kernel's own signal set: bit
// n - 1 stands for signal n (Linux, 64 signals in 8 bytes).
constexpr std::uint64_t kernel_start_signal_mask() {
    std::uint64_t mask = 0;
    for (int signal : event_signal_numbers) mask |= std::uint64_t{1} << (signal - 1);
    for (int signal : fault_signal_numbers) mask |= std::uint64_t{1} << (signal - 1);
    return mask;
}

// Blocks the event and fault signals in the calling thread, for the start
// of a process (process_entry.cpp). Only system calls, no memory, no lock.
void hold_start_signals();

// Installs the handler of the terminating signals (begin_process).
void install_termination_handlers();

// Starts a thread as pthread_create does, but with the terminating signals
// blocked, which it keeps all its life: the program's thread alone takes
// them. A thread starts with its creator's signal mask, so the creator
// blocks them for the call; the kernel then hands a signal sent to the
// process to the program's thread, which lasts until the process ends. A
// thread that has just begun or is ending is no place to end the process
// from: the C library and the sanitizers' runtimes have set it up only in
// part there (AddressSanitizer, for one, does not yet or no longer know its
// stack, and warns when the handler ends the process on it).
int create_thread_without_termination(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                                      void* argument);

}  // namespace platform
