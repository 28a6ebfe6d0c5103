// Threads of the program's own work, on POSIX threads.
#include <pthread.h>
#include <sched.h>

#include "platform/platform.h"
#include "platform/posix/event_thread.h"
#include "platform/posix/termination_signals.h"
#include "platform/posix/thread_placement.h"

namespace platform {

namespace {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a thread's id fits the record");

void* run_body(void* record) {
    run_anywhere();
    Thread* thread = static_cast<Thread*>(record);
    thread->body(thread->argument);
    return nullptr;
}

}  // namespace

bool start_thread(Thread* thread, void (*body)(void*), void* argument) {
    thread->body = body;
    thread->argument = argument;
    pthread_t id;
    // Beside the creator from its first moment (thread_placement.h); where
    // the system refuses that start, a plain one.
    pthread_attr_t attributes;
    bool started = false;
    if (::pthread_attr_init(&attributes) == 0) {
        start_away_from_this_processor(&attributes);
        started = create_thread_without_termination(&id, &attributes, run_body, thread) == 0;
        ::pthread_attr_destroy(&attributes);
    }
    thread->started = started || create_thread_without_termination(&id, nullptr, run_body, thread) == 0;
    thread->native = thread->started ? static_cast<std::uintptr_t>(id) : 0;
    return thread->started;
}

bool start_interruptible_thread(Thread* thread, void (*body)(void*), void* argument) {
    thread->body = body;
    thread->argument = argument;
    if (!run_on_event_thread(thread)) return start_thread(thread, body, argument);
    thread->native = 0;
    thread->on_event_thread = true;
    thread->started = true;
    return true;
}

void join_thread(Thread* thread) {
    if (!thread->started) return;
    if (thread->on_event_thread) {
        wait_for_event_thread_work();
        thread->on_event_thread = false;
        thread->started = false;
        return;
    }
    ::pthread_join(static_cast<pthread_t>(thread->native), nullptr);
    thread->started = false;
}

// unshare(CLONE_FILES) copies the table for this thread alone: the copy
// holds a reference of its own to each open file, so a close here leaves
// the file open in the table the other threads keep. Linux counts a
// table's users, and a table with one user skips the per-call reference
// and position lock.
void keep_handles_to_this_thread() { ::unshare(CLONE_FILES); }

}  // namespace platform
