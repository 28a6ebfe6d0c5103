// The signals whose default action ends the process without a word
// (SIGTERM and its kind) still end it so, as that signal, but never while a
// record is being handed to its file: a record cut in the middle of a page
// would stay in the file. Their handler lets the process end at once when
// no record is under way; otherwise it notes the signal, and the end of the
// record ends the process. A record that cannot finish (a write blocked on
// a full pipe nobody reads) holds the end back for about a second at most,
// as the end of the process does for the writes under way.
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/platform.h"
#include "platform/posix/process_end.h"
#include "platform/posix/termination_signals.h"

namespace platform {

namespace {

// Records being handed over now (by any thread), and the signal that waits
// for them, 0 when none. Plain flags: no system call per record.
std::atomic<int> records_under_way{0};
std::atomic<int> waiting_signal{0};
// When the signal began to wait (monotonic nanoseconds, 0 not yet known).
std::atomic<std::int64_t> waiting_since{0};
constexpr std::int64_t longest_wait_ns = 1000000000;
// A watchdog timer fires at the end of the wait; it may come a little early
// against the clock read in the handler, hence the margin.
constexpr std::int64_t watchdog_margin_ns = 50000000;

std::int64_t monotonic_ns() {
    struct timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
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
    // Inside the handler the signal is blocked until now.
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
    int none = 0;
    if (waiting_signal.compare_exchange_strong(none, signal_number)) {
        if (records_under_way.load() == 0) end_as(signal_number);
        waiting_since.store(monotonic_ns());
        arm_watchdog();
        return;
    }
    // A signal while one waits: the watchdog's alarm, or another signal.
    const std::int64_t since = waiting_since.load();
    const bool waited_enough = since != 0 && monotonic_ns() - since >= longest_wait_ns - watchdog_margin_ns;
    if (records_under_way.load() == 0 || waited_enough) end_as(waiting_signal.load());
}

}  // namespace

void install_termination_handlers() {
    struct sigaction action{};
    action.sa_handler = on_termination_signal;
    action.sa_flags = SA_RESTART;
    fill_termination_signals(&action.sa_mask);
    for (int signal_number : termination_signal_numbers) ::sigaction(signal_number, &action, nullptr);
}

int create_thread_without_termination(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                                      void* argument) {
    sigset_t termination;
    fill_termination_signals(&termination);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &termination, &previous);
    const int result = ::pthread_create(thread, attributes, body, argument);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

void hold_termination() {
    records_under_way.fetch_add(1);
    if (waiting_signal.load() == 0) return;
    // A signal came first: no record may begin; the process ends now, or
    // when the record still under way elsewhere ends.
    release_termination();
    for (;;) ::pause();
}

void release_termination() {
    if (records_under_way.fetch_sub(1) != 1) return;
    if (const int signal_number = waiting_signal.load()) end_as(signal_number);
}

}  // namespace platform
