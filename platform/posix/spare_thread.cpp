// The spare thread (spare_thread.h).
#include "platform/posix/spare_thread.h"

#include <sched.h>

#include <atomic>

#include "platform/posix/termination_signals.h"
#include "platform/posix/thread_placement.h"

namespace platform {

namespace {

enum SpareState : int {
    none,     // no spare thread: start_thread creates its own
    coming,   // the event thread is creating it
    parked,   // waiting for a body
    claimed,  // taken by a start_thread, its body on the way
    running,  // given its body
};

struct Spare {
    std::atomic<int> state{none};
    pthread_t id{};
    cpu_set_t allowed;  // the processors it may run on, its creator's
    bool allowed_known = false;
    void* (*body)(void*) = nullptr;
    void* argument = nullptr;
};
Spare spare;

void* wait_for_body(void*) {
    for (int state = spare.state.load(std::memory_order_acquire); state != running;
         state = spare.state.load(std::memory_order_acquire))
        spare.state.wait(state, std::memory_order_acquire);
    return spare.body(spare.argument);
}

// A child of fork has only the forking thread: no spare thread, and none
// coming.
void forget_spare_in_child() { spare.state.store(none, std::memory_order_relaxed); }

}  // namespace

void promise_spare_thread() {
    static const bool registered = ::pthread_atfork(nullptr, nullptr, forget_spare_in_child) == 0;
    if (registered) spare.state.store(coming, std::memory_order_relaxed);
}

void forget_spare_thread() { spare.state.store(none, std::memory_order_relaxed); }

void create_spare_thread() {
    if (spare.state.load(std::memory_order_relaxed) != coming) return;
    pthread_t id;
    spare.allowed_known = ::sched_getaffinity(0, sizeof spare.allowed, &spare.allowed) == 0;
    const bool created = create_thread_without_termination(&id, nullptr, wait_for_body, nullptr) == 0;
    if (created) spare.id = id;
    spare.state.store(created ? parked : none, std::memory_order_release);
    spare.state.notify_all();
}

bool run_on_spare_thread(void* (*body)(void*), void* argument, pthread_t* id) {
    int state = spare.state.load(std::memory_order_acquire);
    while (state == coming) {
        spare.state.wait(coming, std::memory_order_acquire);
        state = spare.state.load(std::memory_order_acquire);
    }
    if (state != parked || !spare.state.compare_exchange_strong(state, claimed, std::memory_order_acquire))
        return false;
    spare.body = body;
    spare.argument = argument;
    *id = spare.id;
    // Woken beside this thread, not on its processor (thread_placement.h).
    // It keeps its creator's processors, chosen away from the program's
    // thread when the event thread started; only when this thread has
    // moved onto one of them since does it need others.
    const int here = ::sched_getcpu();
    if (!spare.allowed_known || here < 0 || here >= CPU_SETSIZE || CPU_ISSET(here, &spare.allowed))
        move_away_from_this_processor(spare.id);
    spare.state.store(running, std::memory_order_release);
    spare.state.notify_one();
    return true;
}

}  // namespace platform
