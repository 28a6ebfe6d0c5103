// Console control events: interrupt (control-C), quit (control-BREAK) and
// hang-up (the terminal went away, window-CLOSE) are taken by a thread of
// their own, as a console system delivers its control events.
#include <pthread.h>
#include <signal.h>

#include "platform/platform.h"

namespace platform {

namespace {

void fill_event_signals(sigset_t* set) {
    sigemptyset(set);
    sigaddset(set, SIGINT);
    sigaddset(set, SIGQUIT);
    sigaddset(set, SIGHUP);
}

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
sigset_t event_signals;

void* wait_for_events(void*) {
    for (;;) {
        int signal_number = 0;
        if (::sigwait(&event_signals, &signal_number) != 0) continue;
        event_handler(event_of(signal_number));
    }
    return nullptr;
}

}  // namespace

// Called on the main thread before any other thread exists: the blocked
// signals stay blocked in every thread started later, so only the event
// thread ever takes them.
void install_console_event_handler(ConsoleEventHandler handler) {
    event_handler = handler;
    fill_event_signals(&event_signals);
    ::pthread_sigmask(SIG_BLOCK, &event_signals, nullptr);
    // A write to a pipe whose reader has gone fails with EPIPE and is
    // reported like any other failed write, instead of killing the process.
    ::signal(SIGPIPE, SIG_IGN);
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, wait_for_events, nullptr) != 0) {
        // Without the thread the signals keep their usual effect.
        ::pthread_sigmask(SIG_UNBLOCK, &event_signals, nullptr);
        return;
    }
    ::pthread_detach(thread);
}

}  // namespace platform
