// Console control events: interrupt (control-C), quit (control-BREAK) and
// hang-up (the terminal went away, window-CLOSE) are taken by a thread of
// their own, as a console system delivers its control events. Between
// events that thread may run one piece of work at a time
// (platform::start_interruptible_thread); an event that comes meanwhile
// interrupts the work.
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/platform.h"
#include "platform/posix/event_thread.h"
#include "platform/posix/injection.h"
#include "platform/posix/signal_sets.h"
#include "platform/posix/termination_signals.h"
#include "platform/posix/thread_placement.h"

namespace platform {

namespace {

// The event thread's stack. The handler composes its report in fixed
// storage; what it keeps on the stack (the stack walk's frame list of about
// 5 KiB, the traceback's program counters, a row, the unwinder's own frames)
// stays well below 64 KiB, and so does a body of work (formatting a record,
// a chunk of levels); the handler may run on top of one. Pages are taken as
// the stack reaches them.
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
sigset_t event_signals;
// The event signals and the work signal (below): what the event thread
// waits for, blocked in every thread.
sigset_t awaited_signals;
// Set as soon as an event has been taken, before its handler runs.
std::atomic<bool> event_taken{false};
// The event thread's system thread id, once it runs; 0 before and without.
std::atomic<pid_t> event_thread_id{0};

// Without the thread: the handler runs as a signal handler on the program's
// thread, on the alternate signal stack; and on the event thread while it
// runs a body of work.
void on_event_signal(int signal_number) {
    event_taken.store(true);
    event_handler(event_of(signal_number));
}

void install_event_signal_handlers() {
    struct sigaction action{};
    action.sa_handler = on_event_signal;
    action.sa_flags = SA_ONSTACK;
    action.sa_mask = event_signals;
    for (int signal_number : {SIGINT, SIGQUIT, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

// Work for the event thread: the body is posted, then the thread woken by a
// signal of its own, which it waits for with the events. A real-time signal
// the C library does not use; blocked in every thread, and one sent from
// outside finds no work posted and is dropped.
int work_signal() { return SIGRTMIN + 4; }
// True while the event thread waits with nothing to do, from its first wait.
std::atomic<bool> event_thread_free{false};
std::atomic<Thread*> posted_work{nullptr};
std::atomic<bool> work_done{false};

// The events interrupt the work: taken by the handler on this thread (the
// only one that lets them through meanwhile) instead of by sigwait.
void run_posted_work() {
    Thread* work = posted_work.load();
    ::pthread_sigmask(SIG_UNBLOCK, &event_signals, nullptr);
    work->body(work->argument);
    ::pthread_sigmask(SIG_BLOCK, &event_signals, nullptr);
    work_done.store(true);
}

void* wait_for_events(void*) {
    event_thread_id.store(static_cast<pid_t>(::syscall(SYS_gettid)));
    run_anywhere();
    event_thread_free.store(true);
    for (;;) {
        int signal_number = 0;
        if (::sigwait(&awaited_signals, &signal_number) != 0) continue;
        if (signal_number == work_signal()) {
            if (posted_work.load() != nullptr && !work_done.load()) run_posted_work();
            continue;
        }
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
    // Its first moments (until it waits) on another processor, so that they
    // do not hold the program's thread back (thread_placement.h).
    start_away_from_this_processor(&attributes);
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
    for (int signal_number : {SIGINT, SIGQUIT, SIGHUP}) {
        sigset_t just_this;
        sigemptyset(&just_this);
        sigaddset(&just_this, signal_number);
        struct timespec no_wait{0, 0};
        if (::sigtimedwait(&just_this, nullptr, &no_wait) == signal_number) ::kill(::getpid(), signal_number);
    }
}

}  // namespace

// The signals are blocked in the program's thread (since begin_process), so
// only the event thread, which takes them with sigwait, ever gets them; one
// raised before now has waited and is taken at once.
void install_console_event_handler(ConsoleEventHandler handler) {
    event_handler = handler;
    fill_event_signals(&event_signals);
    awaited_signals = event_signals;
    sigaddset(&awaited_signals, work_signal());
    ::pthread_sigmask(SIG_BLOCK, &awaited_signals, nullptr);
    // A write to a pipe whose reader has gone fails with EPIPE and is
    // reported like any other failed write, instead of killing the process.
    ::signal(SIGPIPE, SIG_IGN);
    // The handlers serve the event thread while it runs work, and the
    // program's thread where there is no event thread.
    install_event_signal_handlers();
    if (start_event_thread()) {
        hand_over_own_events();
        return;
    }

    // No thread (no memory for its stack, a process limit): the events are
    // handled on the program's thread. Each blocks the others while it runs.
    ::pthread_sigmask(SIG_UNBLOCK, &event_signals, nullptr);
}

// Measured here: a process whose second thread sleeps on the other, idle
// processor took 0.60 ms from its last instruction to its parent's wait,
// 0.38 ms with that thread moved first, 0.27 ms without a second thread.
// The id is the kernel's, so that this stays one system call, safe in a
// signal handler; moving a sleeping thread only changes where it wakes.
void move_event_thread_here() {
    const pid_t thread = event_thread_id.load();
    const int here = ::sched_getcpu();
    if (thread == 0 || here < 0 || here >= CPU_SETSIZE) return;
    cpu_set_t just_here;
    CPU_ZERO(&just_here);
    CPU_SET(here, &just_here);
    ::syscall(SYS_sched_setaffinity, thread, sizeof just_here, &just_here);
}

bool run_on_event_thread(Thread* thread) {
    bool free = true;
    if (!event_thread_free.compare_exchange_strong(free, false)) return false;
    work_done.store(false);
    posted_work.store(thread);
    // Free only once it runs: its id is known.
    if (::syscall(SYS_tgkill, ::getpid(), event_thread_id.load(), work_signal()) == 0) return true;
    posted_work.store(nullptr);
    event_thread_free.store(true);
    return false;
}

// The body has usually ended long before (the dialogue joins its worker
// after the last record): polled, as the response phase polls its chunks.
void wait_for_event_thread_work() {
    while (!work_done.load()) ::sched_yield();
    posted_work.store(nullptr);
    event_thread_free.store(true);
}

// A terminal that has hung up answers every request with EIO; a live one,
// also at the end of its input (control-D), still gives its settings.
bool terminal_gone(Handle input) {
    struct termios settings;
    return ::tcgetattr(static_cast<int>(input), &settings) != 0 && errno == EIO;
}

bool console_event_raised(Handle input) {
    // The hang-up signal is raised as the terminal goes, but the read may
    // see the terminal gone before the event thread has the signal.
    const int grace_milliseconds = terminal_gone(input) ? 250 : 0;
    for (int waited = 0;; ++waited) {
        if (event_taken.load()) return true;
        sigset_t pending;
        if (::sigpending(&pending) == 0) {
            for (int signal_number : {SIGINT, SIGQUIT, SIGHUP})
                if (sigismember(&pending, signal_number) == 1) return true;
        }
        if (waited >= grace_milliseconds) return false;
        struct timespec millisecond{0, 1000000};
        while (::nanosleep(&millisecond, &millisecond) != 0 && errno == EINTR) {
        }
    }
}

}  // namespace platform
