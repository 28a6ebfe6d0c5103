// Threads of the program's own work, on POSIX threads.
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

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

namespace {

// Starts the thread on the given stack.
bool start_on_stack(Thread* thread, void* base, std::size_t size) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    pthread_t id;
    bool started = false;
    if (::pthread_attr_setstack(&attributes, base, size) == 0)
        started = create_thread_without_termination(&id, &attributes, run_body, thread) == 0;
    ::pthread_attr_destroy(&attributes);
    thread->native = started ? static_cast<std::uintptr_t>(id) : 0;
    return started;
}

}  // namespace

bool start_thread_on_own_stack(Thread* thread, void (*body)(void*), void* argument) {
    thread->body = body;
    thread->argument = argument;
    thread->started = false;
    // The system's default size and guard, the guard below the stack, which
    // grows down: the address space a thread of start_thread takes.
    pthread_attr_t defaults;
    if (::pthread_attr_init(&defaults) != 0) return false;
    std::size_t size = 0;
    std::size_t guard = 0;
    const bool known = ::pthread_attr_getstacksize(&defaults, &size) == 0 &&
                       ::pthread_attr_getguardsize(&defaults, &guard) == 0;
    ::pthread_attr_destroy(&defaults);
    if (!known) return false;
    void* stack = ::mmap(nullptr, guard + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return false;
    char* base = static_cast<char*>(stack) + guard;
    thread->started = ::mprotect(stack, guard, PROT_NONE) == 0 && start_on_stack(thread, base, size);
    if (!thread->started) {
        ::munmap(stack, guard + size);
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
