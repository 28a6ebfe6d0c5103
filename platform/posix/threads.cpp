// Threads of the program's own work, on POSIX threads.
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include "platform/platform.h"
#include "platform/posix/signal_sets.h"

namespace platform {

namespace {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a thread's id fits the record");

void* run_body(void* record) {
    Thread* thread = static_cast<Thread*>(record);
    thread->body(thread->argument);
    return nullptr;
}

// Starts the thread with the attributes given, or the system's defaults.
bool start(Thread* thread, void (*body)(void*), void* argument, const pthread_attr_t* attributes) {
    thread->body = body;
    thread->argument = argument;
    pthread_t id;
    thread->started = create_thread_without_termination(&id, attributes, run_body, thread) == 0;
    thread->native = thread->started ? static_cast<std::uintptr_t>(id) : 0;
    return thread->started;
}

}  // namespace

bool start_thread(Thread* thread, void (*body)(void*), void* argument) {
    return start(thread, body, argument, nullptr);
}

bool start_thread_on_own_stack(Thread* thread, void (*body)(void*), void* argument) {
    thread->started = false;
    // The system's default size and guard, the guard below the stack, which
    // grows down: the address space a thread of start_thread takes.
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    std::size_t size = 0;
    std::size_t guard = 0;
    void* stack = MAP_FAILED;
    if (::pthread_attr_getstacksize(&attributes, &size) == 0 && ::pthread_attr_getguardsize(&attributes, &guard) == 0)
        stack = ::mmap(nullptr, guard + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    const bool started = stack != MAP_FAILED && ::mprotect(stack, guard, PROT_NONE) == 0 &&
                         ::pthread_attr_setstack(&attributes, static_cast<char*>(stack) + guard, size) == 0 &&
                         start(thread, body, argument, &attributes);
    ::pthread_attr_destroy(&attributes);
    if (!started) {
        if (stack != MAP_FAILED) ::munmap(stack, guard + size);
        return false;
    }
    thread->stack = stack;
    thread->stack_bytes = guard + size;
    return true;
}

void join_thread(Thread* thread) {
    if (!thread->started) return;
    ::pthread_join(static_cast<pthread_t>(thread->native), nullptr);
    thread->started = false;
    if (thread->stack) {
        ::munmap(thread->stack, thread->stack_bytes);
        thread->stack = nullptr;
        thread->stack_bytes = 0;
    }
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
