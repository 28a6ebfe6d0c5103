// Threads of the program's own work, on POSIX threads.
#include <pthread.h>
#include <sched.h>

#include "platform/platform.h"
#include "platform/posix/termination_signals.h"

namespace platform {

namespace {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a thread's id fits the record");

void* run_body(void* record) {
    Thread* thread = static_cast<Thread*>(record);
    thread->body(thread->argument);
    return nullptr;
}

}  // namespace

bool start_thread(Thread* thread, void (*body)(void*), void* argument) {
    thread->body = body;
    thread->argument = argument;
    pthread_t id;
    thread->started = create_thread_without_termination(&id, nullptr, run_body, thread) == 0;
    thread->native = thread->started ? static_cast<std::uintptr_t>(id) : 0;
    return thread->started;
}

void join_thread(Thread* thread) {
    if (!thread->started) return;
    ::pthread_join(static_cast<pthread_t>(thread->native), nullptr);
    thread->started = false;
}

// unshare(CLONE_FILES) copies the table for this thread alone: the copy
// holds a reference of its own to each open file, so a close here leaves
// the file open in the table the other threads keep. Linux counts a
// table's users, and a table with one user skips the per-call reference
// and position lock. Other systems keep the one table.
void keep_handles_to_this_thread() {
#ifdef CLONE_FILES
    ::unshare(CLONE_FILES);
#endif
}

}  // namespace platform
