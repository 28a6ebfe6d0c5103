// The record gate, and the two ends of the process that close it:
// exit_process, and the signals whose default action ends the process
// without a word (SIGTERM and its kind), which still end it so, as that
// signal.
//
// Either end stops every thread at once, and a thread stopped inside a
// write to a disk file leaves only the pages copied so far: a record cut in
// two. So each piece of output that must reach its file whole passes the
// gate, and an end closes it: no record begins after that, and the end
// waits for those under way, for one bound (about a second) at most, which
// a record that cannot finish (a write blocked on a full pipe nobody reads)
// runs out.
//
// exit_process sleeps until the records of the other threads have left
// (its own thread's, when it ends from a handler on top of one, cannot
// leave). A signal's handler cannot wait so, since the record it waits for
// is most often the one it interrupted: it notes the signal and returns,
// the record that leaves last ends the process, and a watchdog alarm at
// the bound ends it when none does.
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/output_files.h"
#include "platform/platform.h"
#include "platform/posix/injection.h"
#include "platform/posix/signal_sets.h"

namespace platform {

namespace {

// Records under way on all threads: plain memory, no system call per record.
std::atomic<int> records_under_way{0};
// Why the gate is closed: 0 while it is open, the number of the signal that
// waits, or exiting.
constexpr int exiting = -1;
std::atomic<int> closed_for{0};
// When it was closed (monotonic nanoseconds; 0 not yet known).
std::atomic<std::int64_t> closed_since{0};
constexpr std::int64_t longest_wait_ns = 1000000000;
// The watchdog fires at the end of the bound, and may come a little early
// against the clock read when the gate closed, hence the margin.
constexpr std::int64_t watchdog_margin_ns = 50000000;

// This thread's records, nested: a write inside a record, or a handler's
// record on top of the one it interrupted, passes with the outermost one,
// which alone is counted above and alone can be stopped at a closed gate.
thread_local int records_here = 0;

std::int64_t monotonic_ns() {
    struct timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool bound_run_out(std::int64_t margin_ns) {
    const std::int64_t since = closed_since.load();
    return since != 0 && monotonic_ns() - since >= longest_wait_ns - margin_ns;
}

// The signal's default action, now: the process ends as that signal, once
// the temporary files it leaves are settled (removed, or renamed into place).
[[noreturn]] void end_as(int signal_number) {
    settle_open_outputs();
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    ::raise(signal_number);
    // Inside the handler, and on every thread but the program's, the signal
    // is blocked until now.
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    for (;;) ::raise(signal_number);
}

void arm_watchdog() {
    struct itimerval once{};
    once.it_value.tv_sec = longest_wait_ns / 1000000000;
    ::setitimer(ITIMER_REAL, &once, nullptr);
}

void on_termination_signal(int signal_number) {
    int why = 0;
    if (closed_for.compare_exchange_strong(why, signal_number)) {
        if (records_under_way.load() == 0) end_as(signal_number);
        closed_since.store(monotonic_ns());
        arm_watchdog();
        return;
    }
    // exit_process has closed the gate: that end runs its course, bounded too.
    if (why == exiting) return;
    // A signal waits already: this is the watchdog's alarm, or another signal.
    if (records_under_way.load() == 0 || bound_run_out(watchdog_margin_ns)) end_as(why);
}

}  // namespace

void install_termination_handlers() {
    struct sigaction action{};
    action.sa_handler = on_termination_signal;
    action.sa_flags = SA_RESTART;
    fill_signal_set(&action.sa_mask, termination_signal_numbers);
    for (int signal_number : termination_signal_numbers) ::sigaction(signal_number, &action, nullptr);
}

int create_thread_without_termination(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                                      void* argument) {
    sigset_t termination;
    fill_signal_set(&termination, termination_signal_numbers);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &termination, &previous);
    const int result = ::pthread_create(thread, attributes, body, argument);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

void enter_record_gate() {
    if (records_here != 0) {
        ++records_here;
        return;
    }
    // Counted before this thread's own mark, and counted off after it (see
    // leave_record_gate): a handler that comes in between and ends the
    // process then waits for this record (for the bound at most) rather
    // than for one record too few.
    records_under_way.fetch_add(1);
    records_here = 1;
    if (closed_for.load() == 0) return;
    // An end came first: no record may begin. The process ends now (this
    // was the last record under way, and a signal waits), or when the end
    // that closed the gate is done.
    leave_record_gate();
    for (;;) ::pause();
}

void leave_record_gate() {
    if (--records_here != 0) return;
    if (records_under_way.fetch_sub(1) != 1) return;
    if (const int why = closed_for.load(); why > 0) end_as(why);
}

void exit_process(int status) {
    int why = 0;
    if (closed_for.compare_exchange_strong(why, exiting)) closed_since.store(monotonic_ns());
    const int own = records_here != 0 ? 1 : 0;
    while (records_under_way.load() > own && !bound_run_out(0)) {
        struct timespec millisecond{0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
    // A signal that closed the gate first ends the process as itself.
    if (why > 0) end_as(why);
    settle_open_outputs();
#ifdef RRC_FAULT_INJECTION
    injection::before_exit();
#endif
    ::_exit(status);
}

}  // namespace platform
