// Console control events: interrupt (control-C), quit (control-BREAK) and
// hang-up (the terminal went away, window-CLOSE) are taken by a thread of
// their own, as a console system delivers its control events.
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/platform.h"
#include "platform/posix/injection.h"
#include "platform/posix/signal_sets.h"

namespace platform {

namespace {

// The event thread's stack. The handler composes its report in fixed
// storage; what it keeps on the stack (the stack walk's frame list of about
// 5 KiB, the traceback's program counters, a row, the unwinder's own frames)
// stays well below 64 KiB. Four times that leaves room to spare, and costs
// nothing unused: pages are taken only as the stack reaches them.
constexpr std::size_t event_thread_stack = 256 * 1024;

int event_of(int signal_number) {
    switch (signal_number) {
        case SIGINT:
            return control_c;
        case SIGQUIT:
            return control_break;
        default:
            return window_close;
    }
}

ConsoleEventHandler event_handler = nullptr;
// What the event thread waits for, blocked in every thread.
sigset_t event_signals;
// Set as soon as an event has been taken, before its handler runs.
std::atomic<bool> event_taken{false};

// Without the thread: the handler runs as a signal handler on the program's
// thread, on the alternate signal stack.
void on_event_signal(int signal_number) {
    event_taken.store(true);
    event_handler(event_of(signal_number));
}

void install_event_signal_handlers() {
    struct sigaction action{};
    action.sa_handler = on_event_signal;
    action.sa_flags = SA_ONSTACK;
    action.sa_mask = event_signals;
    for (int signal_number : event_signal_numbers) ::sigaction(signal_number, &action, nullptr);
}

// Set by the event thread as it comes to its first wait.
std::atomic<bool> event_thread_waits{false};

void* wait_for_events(void*) {
    event_thread_waits.store(true);
    for (;;) {
        int signal_number = 0;
        if (::sigwait(&event_signals, &signal_number) != 0) continue;
        event_taken.store(true);
        event_handler(event_of(signal_number));
    }
    return nullptr;
}

bool start_event_thread() {
#ifdef RRC_FAULT_INJECTION
    if (injection::fails(injection::Operation::thread) != 0) return false;
#endif
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    bool started = ::pthread_attr_setstacksize(&attributes, event_thread_stack) == 0 &&
                   ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                   create_thread_without_termination(&thread, &attributes, wait_for_events, nullptr) == 0;
    ::pthread_attr_destroy(&attributes);
    return started;
}

// An event signal sent to this very thread (not to the process) while it
// held them blocked, before the event thread existed, would wait here for
// ever: each is taken once and raised again for the process, where the
// event thread takes it.
void hand_over_own_events() {
    for (int signal_number : event_signal_numbers) {
        sigset_t just_this;
        sigemptyset(&just_this);
        sigaddset(&just_this, signal_number);
        struct timespec no_wait{0, 0};
        if (::sigtimedwait(&just_this, nullptr, &no_wait) == signal_number) ::kill(::getpid(), signal_number);
    }
}

// A terminal that has hung up answers every request with EIO; a live one,
// also at the end of its input (control-D), still gives its settings.
bool terminal_gone(Handle input) {
    struct termios settings;
    return ::tcgetattr(static_cast<int>(input), &settings) != 0 && errno == EIO;
}

}  // namespace

// The signals are blocked in the program's thread (since the process's
// entry, process_entry.cpp), so only the event thread, which takes them
// with sigwait, ever gets them; one raised before now has waited and is
// taken at once.
void install_console_event_handler(ConsoleEventHandler handler) {
    event_handler = handler;
    fill_signal_set(&event_signals, event_signal_numbers);
    ::pthread_sigmask(SIG_BLOCK, &event_signals, nullptr);
    if (start_event_thread()) {
        hand_over_own_events();
        // Linux starts a thread on its creator's processor, and another
        // processor takes it over only at a scheduling tick, milliseconds
        // later: meanwhile an event held since the start would wait, and a
        // short run could end before the event is taken. So this thread
        // gives its processor up until the event thread is at its wait.
        while (!event_thread_waits.load()) ::sched_yield();
        return;
    }

    // No thread (no memory for its stack, a process limit): the events are
    // handled on the program's thread. Each blocks the others while it runs.
    install_event_signal_handlers();
    ::pthread_sigmask(SIG_UNBLOCK, &event_signals, nullptr);
}

bool console_event_raised(Handle input) {
    // The hang-up signal is raised as the terminal goes, but the read may
    // see the terminal gone before the event thread has the signal.
    const int grace_milliseconds = terminal_gone(input) ? 250 : 0;
    for (int waited = 0;; ++waited) {
        if (event_taken.load()) return true;
        sigset_t pending;
        if (::sigpending(&pending) == 0) {
            for (int signal_number : event_signal_numbers)
                if (sigismember(&pending, signal_number) == 1) return true;
        }
        if (waited >= grace_milliseconds) return false;
        struct timespec millisecond{0, 1000000};
        while (::nanosleep(&millisecond, &millisecond) != 0 && errno == EINTR) {
        }
    }
}

}  // namespace platform
