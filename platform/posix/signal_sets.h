// The signals that stand for the console control events and for processor
// faults, shared by the start of the process, the event thread and the fault
// handler.
#pragma once

#include <signal.h>

#include <cstdint>

namespace platform {

// Interrupt (control-C), quit (control-BREAK) and hang-up (window-CLOSE).
inline constexpr int event_signal_numbers[] = {SIGINT, SIGQUIT, SIGHUP};
inline constexpr int fault_signal_numbers[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

inline void fill_event_signals(sigset_t* set) {
    sigemptyset(set);
    for (int signal : event_signal_numbers) sigaddset(set, signal);
}

inline void fill_fault_signals(sigset_t* set) {
    sigemptyset(set);
    for (int signal : fault_signal_numbers) sigaddset(set, signal);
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

}  // namespace platform
