// The record gate on POSIX: both ends of the process, exit_process and a
// terminating signal, let the records under way finish, let none begin, and
// agree on which of them ends the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "run_in_child.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void say(const char* text) { platform::write(platform::standard_error(), text, std::strlen(text)); }

std::atomic<bool> record_begun{false};

// A record in two writes with a pause between them, on a thread of its own.
void slow_record() {
    platform::enter_record_gate();
    record_begun.store(true);
    say("first half,");
    std::this_thread::sleep_for(300ms);
    say(" second half\n");
    platform::leave_record_gate();
}

// One that tries to begin once the end is under way.
void late_record() {
    std::this_thread::sleep_for(100ms);
    platform::enter_record_gate();
    say("late record\n");
    platform::leave_record_gate();
}

void start_slow_record() {
    std::thread(slow_record).detach();
    while (!record_begun.load()) std::this_thread::sleep_for(1ms);
}

enum class End { exit, signal_then_exit, exit_then_signal, signal_alone };

void end_the_process(End end) {
    platform::begin_process();  // the handler of the terminating signals
    start_slow_record();
    std::thread(late_record).detach();
    switch (end) {
        case End::exit:
            platform::exit_process(5);
        case End::signal_then_exit:
            ::raise(SIGTERM);  // taken on this thread, which holds no record
            platform::exit_process(5);
        case End::exit_then_signal:
            std::thread([] {
                std::this_thread::sleep_for(100ms);
                ::kill(::getpid(), SIGTERM);
            }).detach();
            platform::exit_process(5);
        case End::signal_alone:
            ::raise(SIGTERM);
            for (;;) ::pause();
    }
}

TEST(RecordGate, EitherEndLetsTheRecordUnderWayFinishAndNoneBegin) {
    struct Case {
        End end;
        int status;
        int term_signal;
    };
    // The first end to close the gate is the one that ends the process.
    const Case cases[] = {{End::exit, 5, 0},
                          {End::signal_then_exit, -1, SIGTERM},
                          {End::exit_then_signal, 5, 0},
                          {End::signal_alone, -1, SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        const Clock::time_point started = Clock::now();
        const test_support::ChildOutcome outcome = test_support::run_in_child([&] { end_the_process(c.end); });
        EXPECT_EQ(outcome.err, "first half, second half\n");
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.term_signal, c.term_signal);
        // Ended as the record left, not at the bound (about a second).
        EXPECT_LT(Clock::now() - started, 900ms);
    }
}

// exit_process from a handler on top of this thread's own records (a
// record and its write, nested) cannot wait for them: it ends at once.
TEST(RecordGate, AnEndFromInsideThisThreadsOwnRecordsDoesNotWaitForThem) {
    const Clock::time_point started = Clock::now();
    const test_support::ChildOutcome outcome = test_support::run_in_child([] {
        platform::begin_process();
        platform::enter_record_gate();
        platform::enter_record_gate();
        say("cut short\n");
        platform::exit_process(6);
    });
    EXPECT_EQ(outcome.err, "cut short\n");
    EXPECT_EQ(outcome.status, 6);
    EXPECT_LT(Clock::now() - started, 900ms);
}

}  // namespace
