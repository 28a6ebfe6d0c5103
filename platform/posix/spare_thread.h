// A thread started ahead of need by the event thread, off the program's
// thread, and parked until start_thread hands it a body.
//
// Creating a thread costs its creator a clone, a stack mapping and a change
// of placement: measured here at 0.2 to 0.3 ms of the program's thread,
// once for the event thread at start-up and once more for the worker when
// the design is known. The event thread creates the worker's thread while
// the dialogue runs, so only the first of the two stays on the program's
// path; start_thread then just wakes the parked thread.
#pragma once

#include <pthread.h>

namespace platform {

// On the program's thread, before the event thread starts: a spare thread
// is coming, and start_thread waits for it rather than create its own.
void promise_spare_thread();

// On the program's thread, when the event thread could not start.
void forget_spare_thread();

// On the event thread: creates the spare thread (its signal mask that of
// a thread started by start_thread), or gives up the promise when it cannot.
void create_spare_thread();

// On the thread calling start_thread: the spare thread, given the body and
// let run, or false when there is none (never promised, not created, taken
// already). Its id then goes to *id, and it is joined like any other.
bool run_on_spare_thread(void* (*body)(void*), void* argument, pthread_t* id);

}  // namespace platform
